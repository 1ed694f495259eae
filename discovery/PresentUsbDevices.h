// The present USB devices, one at a time, with their properties read into one buffer.
#pragma once

#include "../platform/windows/setupapi.h"

class PresentUsbDevices {
public:
    // Looks up the property reader by name, afresh each time: without it no property can
    // be read, which is the same as having no device list at all.
    PresentUsbDevices();
    ~PresentUsbDevices();
    PresentUsbDevices(const PresentUsbDevices&) = delete;
    PresentUsbDevices& operator=(const PresentUsbDevices&) = delete;

    // Gets the device set. False when there is no property reader or no device set.
    bool Open();
    // Moves to the device at `index`; false when there is none, for whatever reason.
    bool Fetch(DWORD index);
    // The property of the current device, NUL-terminated, valid until the next read;
    // nullptr when it cannot be read.
    const wchar_t* Read(const DEVPROPKEY& key);
    // The current device's instance id, as Read gives a property. Not a property read:
    // not every system keeps the instance id among a device's properties.
    const wchar_t* ReadInstanceId();

private:
    static constexpr DWORD PropertyBufferBytes = 8192;

    PFN_SetupDiGetDevicePropertyW getDeviceProperty = nullptr;
    HDEVINFO devices = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA device{};
    // Room for the property as wide characters, always NUL-terminated.
    wchar_t property[PropertyBufferBytes / sizeof(wchar_t)] = {};
};
