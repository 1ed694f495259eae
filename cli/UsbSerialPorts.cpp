/*
 * Walks the present USB devices and keeps those whose friendly name holds a "(", since the port
 * name is taken from what follows it.
 */
#include "UsbSerialPorts.h"

#include "../discovery/FindController.h"
#include "../discovery/PresentUsbDevices.h"
#include "../platform/text.h"

std::vector<UsbSerialPort> ListUsbSerialPorts() {
    std::vector<UsbSerialPort> ports;
    PresentUsbDevices devices;
    if (!devices.Open()) {
        return ports;
    }
    for (DWORD index = 0; devices.Fetch(index); ++index) {
        const wchar_t* friendlyName = devices.Read(DEVPKEY_Device_FriendlyName);
        if (friendlyName == nullptr || StrChrW(friendlyName, L'(') == nullptr) {
            continue;
        }
        // The port is copied out before the next Read, which overwrites the buffer that
        // friendlyName points into.
        UsbSerialPort entry{PortFromFriendlyName(friendlyName), L"", false};
        const wchar_t* description = devices.Read(DEVPKEY_Device_BusReportedDeviceDesc);
        if (description != nullptr) {
            entry.product = description;
            entry.controller = IsControllerDescription(description);
        }
        ports.push_back(std::move(entry));
    }
    return ports;
}
