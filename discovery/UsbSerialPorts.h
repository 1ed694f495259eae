// The serial ports of the present USB devices, as the terminal tool lists them.
#pragma once

#include <string>
#include <vector>

struct UsbSerialPort {
    std::wstring port;    // from the friendly name, as discovery takes it
    std::wstring product; // the bus-reported description; empty when the device has none
    bool controller;      // the description matches a controller's
    // The device's USB serial number; empty when it has none, or it could not be read,
    // as while the device goes away.
    std::wstring serialNumber;
    // The path of hub ports the device is plugged into ("1-2.3"); empty when unknown.
    std::wstring usbPort;
};

// Every present USB device that has a serial port, in the device list's order. Empty
// when the device list is unavailable. Touches no shared state.
std::vector<UsbSerialPort> ListUsbSerialPorts();
