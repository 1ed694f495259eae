// The unit that the station chose for a transfer, as its reading of the USB device list
// showed it at the port. Between that reading and the transfer's open the unit may have
// gone and its port's name gone to another device: the transfer goes ahead only while
// the port is not another unit's.
#pragma once

#include <string>

struct UnitAtPort {
    std::wstring usbPort;      // the path of hub ports it is plugged into
    std::wstring serialNumber; // empty when the station saw none
};

// What the user is told when the USB device list now shows `port` on another device
// than `unit`; empty otherwise. A port that is not in the list at all is left to the
// transfer's own open, which says that the controller was unplugged, if it was.
std::wstring UnitAtPortProblem(const std::wstring& port, const UnitAtPort& unit);
