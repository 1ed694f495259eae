/*
 * Holds a list of USB device records in memory that can be swapped while others read it. One mutex
 * guards the list, the read count, the availability flag and the hook; a reader gets a copy, and
 * its read wakes whoever waits in WaitForReads.
 */
#include "simulated_usb_devices.h"

#include <utility>

SimulatedUsbDevices::SimulatedUsbDevices(std::vector<UsbDeviceRecord> initial)
    : devices(std::move(initial)) {}

void SimulatedUsbDevices::SetDevices(std::vector<UsbDeviceRecord> newDevices) {
    std::vector<UsbDeviceRecord> before;
    std::vector<UsbDeviceRecord> after;
    ChangeHook hook;
    {
        std::lock_guard lock(mutex);
        before = std::exchange(devices, std::move(newDevices));
        after = devices;
        hook = changeHook;
    }
    // The hook works on copies and with the mutex released, so it may call back into this object
    // without a deadlock.
    if (hook) {
        hook(before, after);
    }
}

void SimulatedUsbDevices::SetChangeHook(ChangeHook hook) {
    std::lock_guard lock(mutex);
    changeHook = std::move(hook);
}

void SimulatedUsbDevices::SetUnavailable(bool value) {
    std::lock_guard lock(mutex);
    unavailable = value;
}

std::optional<std::vector<UsbDeviceRecord>> SimulatedUsbDevices::PresentDevices() {
    std::lock_guard lock(mutex);
    // A read that finds the list unavailable counts too.
    ++readCount;
    read.notify_all();
    if (unavailable) {
        return std::nullopt;
    }
    return devices;
}

long long SimulatedUsbDevices::Reads() {
    std::lock_guard lock(mutex);
    return readCount;
}

bool SimulatedUsbDevices::WaitForReads(int reads, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    // With readCount at 5 and `reads` 2, the wait ends at 7.
    const long long until = readCount + reads;
    return read.wait_for(lock, timeout, [&] { return readCount >= until; });
}
