/*
 * Asks the system to tell a window about serial ports that come and go. Register needs a window
 * that already exists, and the destructor or the next Register gives the old registration back.
 */
#include "PortChangeNotification.h"

#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../platform/windows/last_error.h"

PortChangeNotification::~PortChangeNotification() {
    Unregister();
}

void PortChangeNotification::Register(CWnd& window) {
    // Otherwise a second call would overwrite the old handle and leak it.
    Unregister();
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_COMPORT;
    handle = RegisterDeviceNotificationW(window.m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (handle == nullptr) {
        wchar_t message[MessageBufferLength] = {};
        swprintf_s(message, MessageBufferLength,
                   L"Controllers plugged in or unplugged are not noticed (Error: %d): "
                   L"use Scan for Controller.\n",
                   static_cast<int>(GetLastError()));
        OutputDebugStringW(message);
    }
}

void PortChangeNotification::Unregister() {
    if (handle != nullptr) {
        UnregisterDeviceNotification(handle);
        handle = nullptr;
    }
}
