// Which controllers the station programs as they come and go. A unit is a device,
// whatever serial port it was given: its USB serial number names it; a unit without
// one is named by the USB port it is plugged into; and a serial number seen on two USB
// ports at once names no unit by itself for the rest of the run, so each such unit is
// named by its serial number and its USB port together. Each unit is programmed once
// per run. A controller reboots into its new firmware: it leaves and comes back on the
// same USB port a few seconds after its transfer completes, and that return is not a
// new plugging in. A unit plugged in again after that is programmed again only when the
// station was asked to; one whose transfer did not complete always is.
#pragma once

#include "../discovery/ControllerWatch.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The unit as the user knows it (TransferStatus::unit): its serial number, else the path
// of hub ports it is plugged into, else its port's name.
std::wstring UnitName(const PresentController& controller);

class UnitBook {
public:
    using Clock = std::chrono::steady_clock;
    UnitBook(bool programAgain, Clock::duration rebootWindow)
        : again(programAgain), window(rebootWindow) {}

    // Takes note of the serial numbers present on two USB ports at once.
    void See(const std::vector<PresentController>& present);
    bool SerialNotUnique(const std::wstring& serialNumber) const;
    // Whether `controller` is a unit the book has given a transfer, as units are told
    // apart now.
    bool Knows(const PresentController& controller) const;

    enum class Arrival { Program, Rebooted, AlreadyDone, Busy };
    struct Verdict {
        Arrival arrival;
        std::size_t transfer; // the unit's last transfer, unless it is to be programmed
    };
    Verdict Arrived(const PresentController& controller, Clock::time_point now);
    // The unit has been given its `transfer` (the station's count of transfers).
    void Started(const PresentController& controller, std::size_t transfer);
    void Ended(std::size_t transfer, bool complete, Clock::time_point now);

private:
    enum class State { Running, Done, Failed };
    struct Unit {
        std::wstring serialNumber;
        std::wstring usbPort; // where its last transfer ran
        State state;
        std::size_t transfer;
        // Until when its return to that USB port is its reboot.
        std::optional<Clock::time_point> rebootBefore;
    };
    // The unit that `controller` is, or units.size().
    std::size_t Find(const PresentController& controller) const;

    bool again;
    Clock::duration window;
    std::vector<Unit> units;
    std::set<std::wstring> notUnique;
};
