// The controllers that come and go in the USB device list, seen from poll to poll.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct PresentController {
    std::wstring serialNumber; // empty when the device has none
    std::wstring usbPort;      // the path of hub ports it is plugged into
    std::wstring port;         // its serial port
    bool operator==(const PresentController&) const = default;
};

// The controllers in the USB device list that are there for good: seen alike at two
// polls running, so that one still being set up, or going away with its attributes
// half gone, is not taken for a new unit. A controller with neither a serial number nor
// a USB port path cannot be told from any other, and is passed over.
class ControllerWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Arrival {
        PresentController controller;
        // The poll that first saw it, a poll before it counted as there: when it came.
        Clock::time_point firstSeen;
    };
    // Reads the device list; returns the controllers that have just arrived.
    std::vector<Arrival> Poll();
    // The controllers there for good at the last poll, the new ones included.
    const std::vector<PresentController>& Present() const { return present; }

private:
    std::vector<Arrival> lastSeen;
    std::vector<PresentController> present;
};
