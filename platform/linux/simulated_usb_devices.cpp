/*
 * Serves a device list from memory, with one mutex around every later change and read.
 * PresentDevices returns a copy, so callers never share the stored list.
 */
#include "simulated_usb_devices.h"

SimulatedUsbDevices::SimulatedUsbDevices(std::vector<UsbDeviceRecord> initial)
    : devices(std::move(initial)) {}

void SimulatedUsbDevices::SetDevices(std::vector<UsbDeviceRecord> newDevices) {
    std::lock_guard lock(mutex);
    devices = std::move(newDevices);
}

void SimulatedUsbDevices::SetUnavailable(bool value) {
    std::lock_guard lock(mutex);
    unavailable = value;
}

std::optional<std::vector<UsbDeviceRecord>> SimulatedUsbDevices::PresentDevices() {
    std::lock_guard lock(mutex);
    // The stored list survives this, so clearing the flag brings it back.
    if (unavailable) {
        return std::nullopt;
    }
    return devices;
}
