/*
 * Imitates the kernel's device events for a simulated USB list. The constructor installs two
 * hooks: one hands each new watch the receiving end of a socket pair, the other passes every list
 * change to Announce, which compares the lists before and after and sends a datagram per event to
 * all open watches. The sending ends are kept under a mutex, and are closed once their watch has
 * gone or when this object is destroyed.
 */
#include "simulated_device_events.h"

#include "kernel_device_events.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// All four fields together are the identity, so a device whose friendly name changes from ttyACM0
// to ttyACM1 is announced as one removed and one added.
bool SameRecord(const UsbDeviceRecord& a, const UsbDeviceRecord& b) {
    return a.busReportedDescription == b.busReportedDescription &&
           a.friendlyName == b.friendlyName && a.instanceId == b.instanceId &&
           a.locationInfo == b.locationInfo;
}

bool Holds(const std::vector<UsbDeviceRecord>& list, const UsbDeviceRecord& record) {
    return std::any_of(list.begin(), list.end(),
                       [&](const UsbDeviceRecord& r) { return SameRecord(r, record); });
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) {
        // Each wide character gives exactly one byte, with '?' for whatever is not ASCII.
        narrow += static_cast<char>(c < 0x80 ? c : '?');
    }
    return narrow;
}

// The port name that the friendly name ends with, "(ttyACM0)", or nothing.
std::string TtyName(const UsbDeviceRecord& record) {
    if (!record.friendlyName) {
        return {};
    }
    const std::wstring& name = *record.friendlyName;
    // The last parentheses count, so earlier ones in the name do no harm. "Board (ttyACM0)" has
    // them at 6 and 14, and the seven characters from 7 are the port name.
    const std::size_t open = name.rfind(L'(');
    const std::size_t close = name.rfind(L')');
    if (open == std::wstring::npos || close == std::wstring::npos || close < open) {
        return {};
    }
    return Narrow(name.substr(open + 1, close - open - 1));
}

// Where the kernel would put the device: its USB port path under a bus of its own.
std::string UsbDevicePath(const UsbDeviceRecord& record, std::size_t index) {
    // Without a location the list position serves as the port: index 0 gives "1-1", index 2 gives
    // "1-3".
    const std::string port =
        record.locationInfo ? Narrow(*record.locationInfo) : "1-" + std::to_string(index + 1);
    return "/devices/platform/dummy_hcd.0/usb1/" + port;
}

} // namespace

std::string KernelEventDatagram(std::string_view action, std::string_view devpath,
                                std::string_view subsystem, const std::vector<std::string>& extra,
                                unsigned long long sequenceNumber) {
    std::string datagram;
    const auto field = [&](std::string_view text) {
        datagram += text;
        // The zero ends every field, the last included, so the datagram must be passed on by its
        // size and not as a C string.
        datagram += '\0';
    };
    field(std::string(action) + "@" + std::string(devpath));
    field("ACTION=" + std::string(action));
    field("DEVPATH=" + std::string(devpath));
    field("SUBSYSTEM=" + std::string(subsystem));
    for (const std::string& text : extra) {
        field(text);
    }
    field("SEQNUM=" + std::to_string(sequenceNumber));
    return datagram;
}

SimulatedDeviceEvents::SimulatedDeviceEvents(std::shared_ptr<SimulatedUsbDevices> list)
    : devices(std::move(list)) {
    // Both hooks capture this object, so it must outlive their use; the destructor takes them out
    // again.
    SetDeviceEventSourceForTesting([this] { return OpenForWatch(); });
    devices->SetChangeHook(
        [this](const std::vector<UsbDeviceRecord>& before,
               const std::vector<UsbDeviceRecord>& after) { Announce(before, after); });
}

SimulatedDeviceEvents::~SimulatedDeviceEvents() {
    // The hooks go first, so that no later change is sent to descriptors closed below.
    devices->SetChangeHook(nullptr);
    SetDeviceEventSourceForTesting(nullptr);
    for (int sender : senders) {
        close(sender);
    }
}

int SimulatedDeviceEvents::OpenForWatch() {
    int ends[2];
    // SOCK_SEQPACKET keeps each datagram whole and reports a closed peer as a hang-up, which
    // ForgetClosedWatches relies on. Non-blocking, so a watch that does not read cannot stall the
    // sender.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        return -1;
    }
    std::lock_guard lock(mutex);
    senders.push_back(ends[0]);
    // The caller owns this end; closing it is how a watch signs off.
    return ends[1];
}

// A watch that has gone took its socket with it: our end is closed then.
void SimulatedDeviceEvents::ForgetClosedWatches() {
    for (auto it = senders.begin(); it != senders.end();) {
        // POLLHUP is reported even when no events are requested, and the zero timeout makes this a
        // mere look. The caller must hold the mutex.
        pollfd hungUp{*it, 0, 0};
        if (poll(&hungUp, 1, 0) == 1 && (hungUp.revents & POLLHUP) != 0) {
            close(*it);
            it = senders.erase(it);
        } else {
            ++it;
        }
    }
}

int SimulatedDeviceEvents::OpenWatches() {
    std::lock_guard lock(mutex);
    ForgetClosedWatches();
    return static_cast<int>(senders.size());
}

// A datagram is charged to its sender until its receiver has read it.
bool SimulatedDeviceEvents::AllRead() {
    std::lock_guard lock(mutex);
    // True as well when there are no watches; a failed query counts as unread.
    return std::all_of(senders.begin(), senders.end(), [](int sender) {
        int unread = 0;
        return ioctl(sender, SIOCOUTQ, &unread) == 0 && unread == 0;
    });
}

void SimulatedDeviceEvents::Send(std::string_view datagram) {
    std::lock_guard lock(mutex);
    ForgetClosedWatches();
    for (int sender : senders) {
        // A watch may close just after the check above; without MSG_NOSIGNAL that would raise
        // SIGPIPE and by default end the process.
        send(sender, datagram.data(), datagram.size(), MSG_NOSIGNAL);
    }
}

// What the kernel says when the devices go (their tty, interface and device, in that
// order) and then when the new ones come (in the opposite order).
void SimulatedDeviceEvents::Announce(const std::vector<UsbDeviceRecord>& before,
                                     const std::vector<UsbDeviceRecord>& after) {
    const auto announce = [this](std::string_view action, const UsbDeviceRecord& record,
                                 std::size_t index) {
        const std::string device = UsbDevicePath(record, index);
        // The interface repeats the last part of the device path: ".../usb1/1-2" becomes
        // ".../usb1/1-2/1-2:1.0".
        const std::string interfacePath =
            device + "/" + device.substr(device.rfind('/') + 1) + ":1.0";
        const std::string tty = TtyName(record);
        struct Event {
            std::string devpath;
            std::string subsystem;
            std::string field;
        };
        std::vector<Event> events = {{device, "usb", "DEVTYPE=usb_device"},
                                     {interfacePath, "usb", "DEVTYPE=usb_interface"}};
        if (!tty.empty()) {
            events.push_back({interfacePath + "/tty/" + tty, "tty", "DEVNAME=" + tty});
        }
        if (action == "remove") {
            std::reverse(events.begin(), events.end());
        }
        for (const Event& event : events) {
            // Each event takes its own number, so a device with a tty uses three and one without
            // uses two.
            Send(KernelEventDatagram(action, event.devpath, event.subsystem, {event.field},
                                     ++sequence));
        }
    };
    // Removals come first, so that a device replaced on the same port is not seen to arrive and
    // then vanish.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!Holds(after, before[i])) {
            announce("remove", before[i], i);
        }
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!Holds(before, after[i])) {
            announce("add", after[i], i);
        }
    }
}
