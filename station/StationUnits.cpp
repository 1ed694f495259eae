#include "StationUnits.h"

#include <map>

std::wstring UnitName(const PresentController& controller) {
    return !controller.serialNumber.empty() ? controller.serialNumber
           : !controller.usbPort.empty()    ? controller.usbPort
                                            : controller.port;
}

void UnitBook::See(const std::vector<PresentController>& present) {
    // Sets count distinct ports, so one port listed twice does not make a serial number ambiguous.
    std::map<std::wstring, std::set<std::wstring>> usbPortsOfSerial;
    for (const PresentController& controller : present) {
        if (!controller.serialNumber.empty() && !controller.usbPort.empty()) {
            usbPortsOfSerial[controller.serialNumber].insert(controller.usbPort);
        }
    }
    for (const auto& [serialNumber, usbPorts] : usbPortsOfSerial) {
        if (usbPorts.size() > 1) {
            notUnique.insert(serialNumber);
        }
    }
}

bool UnitBook::SerialNotUnique(const std::wstring& serialNumber) const {
    return notUnique.contains(serialNumber);
}

std::size_t UnitBook::Find(const PresentController& controller) const {
    const bool byUsbPort =
        controller.serialNumber.empty() || SerialNotUnique(controller.serialNumber);
    std::size_t i = 0;
    while (i < units.size() && !(units[i].serialNumber == controller.serialNumber &&
                                 (!byUsbPort || units[i].usbPort == controller.usbPort))) {
        ++i;
    }
    return i;
}

bool UnitBook::Knows(const PresentController& controller) const {
    return Find(controller) < units.size();
}

UnitBook::Verdict UnitBook::Arrived(const PresentController& controller, Clock::time_point now) {
    const std::size_t found = Find(controller);
    Unit* unit = found < units.size() ? &units[found] : nullptr;
    if (unit == nullptr || unit->state == State::Failed) {
        return {Arrival::Program, 0};
    }
    if (unit->state == State::Running) {
        return {Arrival::Busy, unit->transfer};
    }
    if (unit->rebootBefore && controller.usbPort == unit->usbPort && now < *unit->rebootBefore) {
        unit->rebootBefore.reset();
        return {Arrival::Rebooted, unit->transfer};
    }
    return {again ? Arrival::Program : Arrival::AlreadyDone, unit->transfer};
}

void UnitBook::Started(const PresentController& controller, std::size_t transfer) {
    const std::size_t found = Find(controller);
    Unit* unit = found < units.size() ? &units[found] : nullptr;
    if (unit == nullptr) {
        unit = &units.emplace_back();
        unit->serialNumber = controller.serialNumber;
    }
    unit->usbPort = controller.usbPort;
    unit->state = State::Running;
    unit->transfer = transfer;
    unit->rebootBefore.reset();
}

void UnitBook::Ended(std::size_t transfer, bool complete, Clock::time_point now) {
    for (Unit& unit : units) {
        if (unit.state == State::Running && unit.transfer == transfer) {
            unit.state = complete ? State::Done : State::Failed;
            if (complete) {
                unit.rebootBefore = now + window;
            }
        }
    }
}
