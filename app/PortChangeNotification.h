// The window's registration for word of serial ports that arrive or go (WM_DEVICECHANGE),
// given back when the dialog goes or registers again.
#pragma once

#include "../platform/windows/device_notification.h"

class PortChangeNotification {
public:
    PortChangeNotification() = default;
    ~PortChangeNotification();
    PortChangeNotification(const PortChangeNotification&) = delete;
    PortChangeNotification& operator=(const PortChangeNotification&) = delete;

    // From now on `window` receives WM_DEVICECHANGE when a serial port arrives or goes.
    // Without it (the system refused) the window still has "Scan for Controller".
    void Register(CWnd& window);

private:
    void Unregister();
    HDEVNOTIFY handle = nullptr;
};
