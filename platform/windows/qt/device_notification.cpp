#include "../device_notification.h"

#include "../last_error.h"
#include "../linux/kernel_device_events.h"
#include "window_handle.h"

#include <QPointer>
#include <QSocketNotifier>

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The kernel's device events for one window, turned into WM_DEVICECHANGE. A child of the
// window's widget, so that it ends with the window; it owns its socket.
class DeviceEventWatch final : public QObject {
public:
    DeviceEventWatch(WindowHandle& window, int eventSocket)
        : QObject(window.widget), recipient(window), socket(eventSocket),
          notifier(eventSocket, QSocketNotifier::Read, this) {
        watches.insert(this);
        connect(&notifier, &QSocketNotifier::activated, this, [this] { Deliver(); });
    }
    ~DeviceEventWatch() override {
        watches.erase(this);
        close(socket);
    }
    static bool IsWatch(void* handle) {
        return watches.count(static_cast<DeviceEventWatch*>(handle)) != 0;
    }

private:
    // One message for everything that has arrived on the socket, so that a plug's several
    // events make one scan. Events that arrive while the window handles it make the
    // socket readable again: they are answered by the next message, never dropped.
    void Deliver() {
        notifier.setEnabled(false);
        const DeviceEventBurst burst = ReadDeviceEventBurst(socket);
        if (burst.changesSerialPorts && recipient.boundWnd != nullptr) {
            const QPointer<DeviceEventWatch> alive(this);
            SendDeviceChange(burst);
            if (alive.isNull()) {
                return; // the window ended while it handled the message
            }
        }
        notifier.setEnabled(!burst.ended);
    }

    void SendDeviceChange(const DeviceEventBurst& burst) {
        const std::wstring name(burst.lastDevpath.begin(), burst.lastDevpath.end());
        const std::size_t bytes = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                                  (name.size() + 1) * sizeof(wchar_t);
        std::vector<DEV_BROADCAST_DEVICEINTERFACE_W> storage(
            (bytes + sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) - 1) /
            sizeof(DEV_BROADCAST_DEVICEINTERFACE_W));
        DEV_BROADCAST_DEVICEINTERFACE_W& broadcast = storage.front();
        broadcast.dbcc_size = static_cast<DWORD>(bytes);
        broadcast.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        broadcast.dbcc_reserved = 0;
        broadcast.dbcc_classguid = GUID_DEVINTERFACE_COMPORT;
        // The name runs on past the structure's one-character array, in the same block.
        std::memcpy(reinterpret_cast<char*>(storage.data()) +
                        offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name),
                    name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        recipient.boundWnd->SendMessageW(
            WM_DEVICECHANGE, burst.lastArrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
            reinterpret_cast<LPARAM>(&broadcast));
    }

    static inline std::set<DeviceEventWatch*> watches;
    WindowHandle& recipient;
    int socket;
    QSocketNotifier notifier;
};

bool AsksForSerialPorts(const void* filter) {
    const auto* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) {
        return false;
    }
    const auto* portInterface = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(filter);
    return std::memcmp(&portInterface->dbcc_classguid, &GUID_DEVINTERFACE_COMPORT, sizeof(GUID)) ==
           0;
}

} // namespace

HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, void* filter, DWORD flags) {
    if (recipient == nullptr || recipient->widget.isNull() ||
        flags != DEVICE_NOTIFY_WINDOW_HANDLE || !AsksForSerialPorts(filter)) {
        SetLastError(EINVAL);
        return nullptr;
    }
    const int socket = OpenKernelDeviceEvents();
    if (socket < 0) {
        SetLastError(static_cast<DWORD>(errno));
        return nullptr;
    }
    return new DeviceEventWatch(*recipient, socket);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
    if (!DeviceEventWatch::IsWatch(handle)) {
        return FALSE; // unknown, or gone with its window
    }
    delete static_cast<DeviceEventWatch*>(handle);
    return TRUE;
}
