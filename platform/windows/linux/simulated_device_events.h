// The kernel's device events for a simulated device list, for tests: each change of the
// list is announced as the kernel announces a plug or an unplug (a USB device, its
// interface and its tty, each added or removed, one datagram each, in the kernel's
// format), on the sockets that the window's device watches open in place of the netlink
// socket. While it lives, those sockets are the only source of device events.
#pragma once

#include "simulated_usb_devices.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class SimulatedDeviceEvents {
public:
    explicit SimulatedDeviceEvents(std::shared_ptr<SimulatedUsbDevices> devices);
    ~SimulatedDeviceEvents();
    SimulatedDeviceEvents(const SimulatedDeviceEvents&) = delete;
    SimulatedDeviceEvents& operator=(const SimulatedDeviceEvents&) = delete;

    // Sends one datagram to every watch, as the kernel multicasts it.
    void Send(std::string_view datagram);
    // How many watches hold their socket still: a watch that has gone has closed it.
    int OpenWatches();
    // Every watch has read everything sent to it.
    bool AllRead();

private:
    int OpenForWatch();
    void ForgetClosedWatches();
    void Announce(const std::vector<UsbDeviceRecord>& before,
                  const std::vector<UsbDeviceRecord>& after);

    std::shared_ptr<SimulatedUsbDevices> devices;
    std::mutex mutex;
    std::vector<int> senders; // our ends of the watches' sockets
    std::atomic<unsigned long long> sequence{0};
};

// The datagram of one kernel event: "ACTION@DEVPATH", then ACTION, DEVPATH, SUBSYSTEM,
// the `extra` fields ("KEY=VALUE" each) and SEQNUM, each ended by a NUL.
std::string KernelEventDatagram(std::string_view action, std::string_view devpath,
                                std::string_view subsystem,
                                const std::vector<std::string>& extra = {},
                                unsigned long long sequenceNumber = 1);
