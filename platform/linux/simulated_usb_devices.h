// A device list held in memory, for tests and the demo.
#pragma once

#include "../setupapi.h"

#include <mutex>

class SimulatedUsbDevices final : public UsbDeviceSource {
public:
    SimulatedUsbDevices() = default;
    explicit SimulatedUsbDevices(std::vector<UsbDeviceRecord> devices);

    void SetDevices(std::vector<UsbDeviceRecord> devices);
    // An unavailable list makes the enumeration itself fail.
    void SetUnavailable(bool unavailable);

    std::optional<std::vector<UsbDeviceRecord>> PresentDevices() override;

private:
    std::mutex mutex;
    std::vector<UsbDeviceRecord> devices;
    bool unavailable = false;
};
