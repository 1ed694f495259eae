/*
 * Wraps a SetupAPI device set as a cursor. Open gets the set, Fetch selects a device in it, and
 * the two readers fill one shared buffer for that device, so the calls must come in that order.
 * The destructor releases the set.
 */
#include "PresentUsbDevices.h"

PresentUsbDevices::PresentUsbDevices() {
    HMODULE setupApi = GetModuleHandleW(L"Setupapi.dll");
    getDeviceProperty = reinterpret_cast<PFN_SetupDiGetDevicePropertyW>(
        GetProcAddress(setupApi, "SetupDiGetDevicePropertyW"));
}

PresentUsbDevices::~PresentUsbDevices() {
    if (devices != INVALID_HANDLE_VALUE) {
        SetupDiDestroyDeviceInfoList(devices);
    }
}

bool PresentUsbDevices::Open() {
    if (getDeviceProperty == nullptr) {
        return false;
    }
    devices = SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    return devices != INVALID_HANDLE_VALUE;
}

bool PresentUsbDevices::Fetch(DWORD index) {
    // SetupAPI rejects the structure unless its size is filled in first.
    device.cbSize = sizeof(SP_DEVINFO_DATA);
    return SetupDiEnumDeviceInfo(devices, index, &device) != FALSE;
}

const wchar_t* PresentUsbDevices::Read(const DEVPROPKEY& key) {
    DEVPROPTYPE propertyType = 0;
    DWORD requiredSize = 0;
    // Emptied first, so that the previous text does not linger in the buffer.
    property[0] = L'\0';
    if (getDeviceProperty(devices, &device, &key, &propertyType, reinterpret_cast<BYTE*>(property),
                          PropertyBufferBytes, &requiredSize, 0) == FALSE) {
        return nullptr;
    }
    return property;
}

const wchar_t* PresentUsbDevices::ReadInstanceId() {
    DWORD requiredChars = 0;
    property[0] = L'\0';
    // This call takes the buffer size in characters, where Read passes bytes: 4096 when a wide
    // character has two bytes.
    if (SetupDiGetDeviceInstanceIdW(devices, &device, property,
                                    PropertyBufferBytes / sizeof(wchar_t),
                                    &requiredChars) == FALSE) {
        return nullptr;
    }
    return property;
}
