#include "UsbSerialPorts.h"

#include "../platform/services/text.h"
#include "FindController.h"
#include "PresentUsbDevices.h"

#include <cwchar>

namespace {

// The system names a USB device by its bus, its ids and its serial number
// ("USB\\VID_vvvv&PID_pppp\\serial"); a device without a serial number gets a name of the
// system's own, which holds a "&". The serial number is all that follows the ids, a
// backslash in it too: the device chose it.
std::wstring SerialNumberFromInstanceId(const wchar_t* instanceId) {
    const wchar_t* bus = std::wcschr(instanceId, L'\\');
    const wchar_t* ids = bus == nullptr ? nullptr : std::wcschr(bus + 1, L'\\');
    if (ids == nullptr || ids[1] == L'\0' || std::wcschr(ids, L'&') != nullptr) {
        return L"";
    }
    return ids + 1;
}

} // namespace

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
        UsbSerialPort entry{PortFromFriendlyName(friendlyName), L"", false, L"", L""};
        const wchar_t* description = devices.Read(DEVPKEY_Device_BusReportedDeviceDesc);
        if (description != nullptr) {
            entry.product = description;
            entry.controller = IsControllerDescription(description);
        }
        if (const wchar_t* instanceId = devices.ReadInstanceId()) {
            entry.serialNumber = SerialNumberFromInstanceId(instanceId);
        }
        if (const wchar_t* location = devices.Read(DEVPKEY_Device_LocationInfo)) {
            entry.usbPort = location;
        }
        ports.push_back(std::move(entry));
    }
    return ports;
}
