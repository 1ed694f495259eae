// The serial ports of the present USB devices, as the terminal tool lists them.
#pragma once

#include <string>
#include <vector>

struct UsbSerialPort {
    std::wstring port;    // from the friendly name, as discovery takes it
    std::wstring product; // the bus-reported description; empty when the device has none
    bool controller;      // the description matches a controller's
    // Which device this is, whatever port name it was given: its USB serial number, or,
    // for a device without one, the path of hub ports it is plugged into. Empty when
    // neither could be read, as while the device goes away.
    std::wstring unit;
};

// Every present USB device that has a serial port, in the device list's order. Empty
// when the device list is unavailable. Touches no shared state.
std::vector<UsbSerialPort> ListUsbSerialPorts();
