/*
 * Turns repeated readings of the USB device list into arrivals, and decides for each unit what an
 * arrival means. Poll compares this reading with the last one and with the controllers already
 * counted as there. UnitBook keeps one state per unit, which Started and Ended overwrite and
 * Arrived only reads, so its answers hold only if the caller reports both.
 */
#include "StationUnits.h"

#include "UsbSerialPorts.h"

#include <algorithm>

std::vector<PresentController> ControllerWatch::Poll() {
    std::vector<PresentController> seen;
    for (const UsbSerialPort& entry : ListUsbSerialPorts()) {
        if (entry.controller && !entry.unit.empty() && !entry.port.empty()) {
            seen.push_back({entry.unit, entry.port});
        }
    }
    const auto in = [](const std::vector<PresentController>& list, const PresentController& c) {
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    std::vector<PresentController> steady;
    for (const PresentController& c : seen) {
        if (in(lastSeen, c)) {
            steady.push_back(c);
        }
    }
    // A controller seen at polls 1, 2 and 3 is steady from poll 2 and arrives there; at poll 3 it
    // is already in present.
    std::vector<PresentController> arrived;
    for (const PresentController& c : steady) {
        if (!in(present, c)) {
            arrived.push_back(c);
        }
    }
    lastSeen = std::move(seen);
    present = std::move(steady);
    return arrived;
}

UnitBook::Arrival UnitBook::Arrived(const std::wstring& unit) {
    const auto found = units.find(unit);
    if (found == units.end() || found->second == State::Failed) {
        return Arrival::Program;
    }
    if (found->second == State::Running) {
        return Arrival::Busy;
    }
    // Only Done is left here.
    return again ? Arrival::Program : Arrival::AlreadyDone;
}

void UnitBook::Started(const std::wstring& unit) {
    units[unit] = State::Running;
}

void UnitBook::Ended(const std::wstring& unit, bool complete) {
    units[unit] = complete ? State::Done : State::Failed;
}
