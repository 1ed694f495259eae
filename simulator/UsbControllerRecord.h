// A controller as the simulated USB device list shows it: its serial port, its serial
// number and the USB port path it is plugged into.
#pragma once

#include "../platform/windows/setupapi.h"
#include "SimulatedController.h"

#include <string>

// A controller known only by its port's name (one served by another process).
inline UsbDeviceRecord UsbPortRecord(const std::wstring& portName, const std::wstring& serialNumber,
                                     const std::wstring& location) {
    return {L"QVX Controller", L"USB Serial Device (" + portName + L")",
            L"USB\\VID_1D6B&PID_0104\\" + serialNumber, location};
}

inline UsbDeviceRecord UsbControllerRecord(const SimulatedController& controller,
                                           const std::wstring& serialNumber,
                                           const std::wstring& location) {
    return UsbPortRecord(controller.PortName(), serialNumber, location);
}
