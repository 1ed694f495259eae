// Word of devices that arrive and go, under the Windows names: a window registers with
// RegisterDeviceNotificationW for a class of device interfaces and then receives
// WM_DEVICECHANGE, which its message map routes with ON_WM_DEVICECHANGE. On Windows the
// system sends it; on Linux the Qt side turns the kernel's device events into it.
#pragma once

#include "afxwin.h"

#if defined(_WIN32)
#include <dbt.h>
#else
#include "setupapi.h" // GUID

using DWORD_PTR = std::uintptr_t;
using HDEVNOTIFY = void*;

constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x5;
constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x0;

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

struct DEV_BROADCAST_DEVICEINTERFACE_W {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    wchar_t dbcc_name[1];
};

// Sends WM_DEVICECHANGE to `recipient` (a window) whenever a device of the interface
// class that `filter` (a DEV_BROADCAST_DEVICEINTERFACE_W) names arrives or goes, until
// UnregisterDeviceNotification or the window's end. Only serial ports are known here:
// any other filter, or a recipient that is not a window, gives nullptr.
HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, void* filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);
#endif

// The interface class of serial ports, which the system's headers leave to the program.
inline constexpr GUID GUID_DEVINTERFACE_COMPORT = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// ---- The message map's entry ----

template <class T> MessageMapEntry OnDeviceChangeEntry(BOOL (T::*fn)(UINT, DWORD_PTR)) {
    return {WM_DEVICECHANGE, 0, [fn](CCmdTarget& w, WPARAM wp, LPARAM lp) -> LRESULT {
                return (static_cast<T&>(w).*fn)(static_cast<UINT>(wp), static_cast<DWORD_PTR>(lp));
            }};
}

#define ON_WM_DEVICECHANGE() OnDeviceChangeEntry<ThisClass>(&ThisClass::OnDeviceChange),
