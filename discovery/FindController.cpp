#include "FindController.h"

#include "../app/LoaderState.h"
#include "../platform/debug_output.h"
#include "../platform/setupapi.h"
#include "../platform/text.h"

#include <cwchar>

namespace {

constexpr DWORD PropertyBufferBytes = 8192;
constexpr std::size_t MessageBufferLength = 255;
constexpr wchar_t DescriptionPrefix[] = L"QVX ";

// The port name is what follows the first "(" of the friendly name, with every "(" and
// ")" taken out.
std::wstring PortFromFriendlyName(const wchar_t* friendlyName) {
    const wchar_t* open = StrChrW(friendlyName, L'(');
    std::wstring port = open != nullptr ? std::wstring(open) : std::wstring();
    std::erase(port, L'(');
    std::erase(port, L')');
    return port;
}

bool IsControllerDescription(const wchar_t* description) {
    return std::wcsncmp(description, DescriptionPrefix, 4) == 0;
}

// The system names a USB device by its ids and its serial number; a device without a
// serial number gets a name of the system's own, which holds a "&".
std::wstring SerialNumberFromInstanceId(const wchar_t* instanceId) {
    const wchar_t* last = std::wcsrchr(instanceId, L'\\');
    if (last == nullptr || last[1] == L'\0' || std::wcschr(last, L'&') != nullptr) {
        return L"";
    }
    return last + 1;
}

} // namespace

std::wstring FindController() {
    std::wstring result = L"None found";

    // Looked up afresh on every run. Without it no device property can be read, which
    // is the same as having no device list at all.
    HMODULE setupApi = GetModuleHandleW(L"Setupapi.dll");
    auto getDeviceProperty = reinterpret_cast<PFN_SetupDiGetDevicePropertyW>(
        GetProcAddress(setupApi, "SetupDiGetDevicePropertyW"));

    loaderState.ControllerFound = false;
    if (getDeviceProperty == nullptr) {
        return result;
    }

    HDEVINFO devices =
        SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (devices == INVALID_HANDLE_VALUE) {
        return result;
    }

    // Room for the property as wide characters, always NUL-terminated.
    wchar_t property[PropertyBufferBytes / sizeof(wchar_t)] = {};
    auto* propertyBytes = reinterpret_cast<BYTE*>(property);
    DEVPROPTYPE propertyType = 0;
    DWORD requiredSize = 0;
    SP_DEVINFO_DATA device{};

    for (DWORD index = 0;; ++index) {
        device.cbSize = sizeof(SP_DEVINFO_DATA);
        if (SetupDiEnumDeviceInfo(devices, index, &device) == FALSE) {
            break;
        }
        if (getDeviceProperty(devices, &device, &DEVPKEY_Device_BusReportedDeviceDesc,
                              &propertyType, propertyBytes, PropertyBufferBytes, &requiredSize,
                              0) == FALSE ||
            !IsControllerDescription(property)) {
            continue;
        }
        loaderState.ControllerFound = true;

        if (getDeviceProperty(devices, &device, &DEVPKEY_Device_FriendlyName, &propertyType,
                              propertyBytes, PropertyBufferBytes, &requiredSize, 0) == FALSE) {
            continue;
        }
        wchar_t line[MessageBufferLength] = {};
        swprintf_s(line, MessageBufferLength, L"    Device Friendly Name: \"%ls\"\n", property);
        OutputDebugStringW(line);

        result = PortFromFriendlyName(property);
        break;
    }

    if (!loaderState.ControllerFound) {
        result = ControllerMissingText;
    }
    SetupDiDestroyDeviceInfoList(devices);
    return result;
}

std::vector<UsbSerialPort> ListUsbSerialPorts() {
    std::vector<UsbSerialPort> ports;
    HMODULE setupApi = GetModuleHandleW(L"Setupapi.dll");
    auto getDeviceProperty = reinterpret_cast<PFN_SetupDiGetDevicePropertyW>(
        GetProcAddress(setupApi, "SetupDiGetDevicePropertyW"));
    if (getDeviceProperty == nullptr) {
        return ports;
    }
    HDEVINFO devices =
        SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (devices == INVALID_HANDLE_VALUE) {
        return ports;
    }
    wchar_t property[PropertyBufferBytes / sizeof(wchar_t)] = {};
    auto* propertyBytes = reinterpret_cast<BYTE*>(property);
    DEVPROPTYPE propertyType = 0;
    DWORD requiredSize = 0;
    SP_DEVINFO_DATA device{};
    for (DWORD index = 0;; ++index) {
        device.cbSize = sizeof(SP_DEVINFO_DATA);
        if (SetupDiEnumDeviceInfo(devices, index, &device) == FALSE) {
            break;
        }
        property[0] = L'\0';
        if (getDeviceProperty(devices, &device, &DEVPKEY_Device_FriendlyName, &propertyType,
                              propertyBytes, PropertyBufferBytes, &requiredSize, 0) == FALSE ||
            StrChrW(property, L'(') == nullptr) {
            continue;
        }
        UsbSerialPort entry{PortFromFriendlyName(property), L"", false, L""};
        property[0] = L'\0';
        if (getDeviceProperty(devices, &device, &DEVPKEY_Device_BusReportedDeviceDesc,
                              &propertyType, propertyBytes, PropertyBufferBytes, &requiredSize,
                              0) != FALSE) {
            entry.product = property;
            entry.controller = IsControllerDescription(property);
        }
        property[0] = L'\0';
        if (getDeviceProperty(devices, &device, &DEVPKEY_Device_InstanceId, &propertyType,
                              propertyBytes, PropertyBufferBytes, &requiredSize, 0) != FALSE) {
            entry.unit = SerialNumberFromInstanceId(property);
            property[0] = L'\0';
            if (entry.unit.empty() &&
                getDeviceProperty(devices, &device, &DEVPKEY_Device_LocationInfo, &propertyType,
                                  propertyBytes, PropertyBufferBytes, &requiredSize, 0) != FALSE) {
                entry.unit = property;
            }
        }
        ports.push_back(std::move(entry));
    }
    SetupDiDestroyDeviceInfoList(devices);
    return ports;
}
