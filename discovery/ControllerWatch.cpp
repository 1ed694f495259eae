/*
 * Compares each reading of the USB device list with the previous one. A controller counts as there
 * from its second matching sighting in a row, and is returned as an arrival at that poll only.
 */
#include "ControllerWatch.h"

#include "UsbSerialPorts.h"

#include <algorithm>

std::vector<ControllerWatch::Arrival> ControllerWatch::Poll() {
    const Clock::time_point now = Clock::now();
    std::vector<Arrival> seen;
    for (const UsbSerialPort& entry : ListUsbSerialPorts()) {
        if (entry.controller && !entry.port.empty() &&
            !(entry.serialNumber.empty() && entry.usbPort.empty())) {
            seen.push_back({{entry.serialNumber, entry.usbPort, entry.port}, now});
        }
    }
    std::vector<PresentController> steady;
    std::vector<Arrival> arrived;
    for (Arrival& c : seen) {
        const auto before = std::find_if(lastSeen.begin(), lastSeen.end(), [&](const Arrival& a) {
            return a.controller == c.controller;
        });
        if (before == lastSeen.end()) {
            continue;
        }
        // c refers into seen, so the first time is also carried into lastSeen and survives any
        // number of polls.
        c.firstSeen = before->firstSeen;
        steady.push_back(c.controller);
        if (std::find(present.begin(), present.end(), c.controller) == present.end()) {
            arrived.push_back(c);
        }
    }
    lastSeen = std::move(seen);
    // A controller missing from one poll drops out of both lists, and needs two new sightings to
    // arrive again.
    present = std::move(steady);
    return arrived;
}
