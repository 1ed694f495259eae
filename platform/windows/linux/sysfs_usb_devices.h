// Present USB devices read from a Linux sysfs tree.
#pragma once

#include "../setupapi.h"

#include <filesystem>

// The device entries of <root>/bus/usb/devices (interface entries, whose names hold a
// ':', are passed over), in name order. A device's bus-reported description is its
// USB product string; a device with a serial tty under one of its interfaces has the
// friendly name "USB Serial Device (<first tty>)", built only from the kernel's tty
// name, never from text the device supplies.
class SysfsUsbDevices final : public UsbDeviceSource {
public:
    explicit SysfsUsbDevices(std::filesystem::path sysfsRoot = "/sys");
    std::optional<std::vector<UsbDeviceRecord>> PresentDevices() override;

private:
    std::filesystem::path root;
};
