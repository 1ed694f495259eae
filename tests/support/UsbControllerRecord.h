// A controller as the simulated USB device list shows it: its serial port, its serial
// number and the USB port path it is plugged into.
#pragma once

#include "../../platform/windows/setupapi.h"
#include "simulator/SimulatedController.h"

#include <string>

inline UsbDeviceRecord UsbControllerRecord(const SimulatedController& controller,
                                           const std::wstring& serialNumber,
                                           const std::wstring& location) {
    return {L"QVX Controller", L"USB Serial Device (" + controller.PortName() + L")",
            L"USB\\VID_1D6B&PID_0104\\" + serialNumber, location};
}
