// Which controllers the station programs as they come and go: each unit (a device,
// whatever port it was given) once per run, unless it is asked to program returning
// units again.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PresentController {
    std::wstring unit;
    std::wstring port;
    bool operator==(const PresentController&) const = default;
};

// The controllers in the USB device list that are there for good: seen on the same
// port at two polls running, so that one still being set up, or going away with its
// attributes half gone, is not taken for a new unit.
class ControllerWatch {
public:
    // Reads the device list; returns the controllers that have just arrived.
    std::vector<PresentController> Poll();

private:
    std::vector<PresentController> lastSeen;
    std::vector<PresentController> present;
};

class UnitBook {
public:
    explicit UnitBook(bool programAgain) : again(programAgain) {}

    enum class Arrival { Program, AlreadyDone, Busy };
    // A unit has arrived: program it, unless its transfer still runs, or it has been
    // programmed in this run already and is not to be programmed again.
    Arrival Arrived(const std::wstring& unit);
    void Started(const std::wstring& unit);
    // A unit that failed is programmed again when it returns.
    void Ended(const std::wstring& unit, bool complete);

private:
    enum class State { Running, Done, Failed };
    bool again;
    std::map<std::wstring, State> units;
};
