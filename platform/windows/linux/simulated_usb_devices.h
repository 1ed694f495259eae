// A device list held in memory, for tests and the demo.
#pragma once

#include "../setupapi.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class SimulatedUsbDevices final : public UsbDeviceSource {
public:
    SimulatedUsbDevices() = default;
    explicit SimulatedUsbDevices(std::vector<UsbDeviceRecord> devices);

    void SetDevices(std::vector<UsbDeviceRecord> devices);
    // An unavailable list makes the enumeration itself fail.
    void SetUnavailable(bool unavailable);

    std::optional<std::vector<UsbDeviceRecord>> PresentDevices() override;

    // Waits until the list has been read `reads` times since the call, so that a test
    // knows that whoever watches it has seen what it holds now; false after `timeout`.
    bool WaitForReads(int reads, std::chrono::milliseconds timeout);
    // How many times the list has been read.
    long long Reads();

    // Called after each SetDevices with the list before and after, outside the lock, so
    // that a change can be announced as the kernel announces one.
    using ChangeHook = std::function<void(const std::vector<UsbDeviceRecord>& before,
                                          const std::vector<UsbDeviceRecord>& after)>;
    void SetChangeHook(ChangeHook hook);

private:
    std::mutex mutex;
    std::condition_variable read;
    long long readCount = 0;
    std::vector<UsbDeviceRecord> devices;
    bool unavailable = false;
    ChangeHook changeHook;
};
