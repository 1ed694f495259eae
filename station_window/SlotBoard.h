// What the production line's window shows of a running station: a tile per slot, where
// a slot is a place a controller is plugged into. Watching the USB device list, a slot
// is a USB port path (or, for a device that has none, its serial port); it appears when
// a controller is first seen there and keeps its place in the order of the hub's ports
// for the whole run. For a fixed fixture, each of its ports is a slot from the start,
// in the order the ports were given: that is the order of the fixture's positions,
// which the system's names for its ports do not follow.
//
// An ended transfer stays on its tile until its unit is unplugged (a failed one is the
// most visible thing there is), or until a new transfer starts there; the slot then
// waits. A unit that passed reboots into its firmware: away for a moment, then back at
// the same slot within the station's reboot window. That is no unplugging, and it
// stays passed. A unit plugged in again after that, at any slot, is already done there.
// A fixture's units are never seen to go: their outcome stays for the run.
#pragma once

#include "../discovery/ControllerWatch.h"
#include "../station/TransferStatus.h"
#include "TileLook.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct Tile {
    std::wstring slot; // its key: the USB port path, or the serial port's name
    std::wstring name; // the operator's name for it, else the key
    TileState state = TileState::Waiting;
    std::wstring serialNumber; // of the unit, when it has one
    // While programming: "line N of TOTAL", the percentage as the main window shows
    // it, and how much of the bar is full, from 0 to 1.
    std::wstring line;
    std::wstring percent;
    double barFraction = 0;
    // Failed or stopped: everything the transfer was told, line after line.
    std::wstring reason;
    // The unit's serial number is on another unit too: said once, whatever the state.
    std::wstring serialNotUnique;

    bool operator==(const Tile&) const = default;
};

// The slot names the operator has given, by slot key: what a front end keeps between
// runs.
using SlotNames = std::map<std::wstring, std::wstring>;

class SlotBoard {
public:
    // `fixture` is the station's fixture (StationSetup::fixture, as wide text). Empty:
    // slots come from the USB device list, and each slot that has a name (given in an
    // earlier run) waits in its place from the start. `rebootWindow` is the station's.
    SlotBoard(std::vector<std::wstring> fixture, SlotNames names,
              std::chrono::milliseconds rebootWindow);

    // The station's transfers (Transfers()) and the controllers present (Present()),
    // both as of its last Step, at `now`.
    void Update(const std::vector<TransferStatus>& transfers,
                const std::vector<PresentController>& present,
                std::chrono::steady_clock::time_point now);
    const std::vector<Tile>& Tiles() const { return tiles; }

    // Names `slot`; an empty name takes its name away.
    void SetName(const std::wstring& slot, const std::wstring& name);
    const SlotNames& Names() const { return names; }

private:
    struct Slot {
        std::wstring key;
        std::optional<std::size_t> shown; // the transfer on its tile
        bool held = false;                // a controller is there
        std::wstring unitHeld;            // its unit name, as the station names units
        // The transfer shown completed, and its unit has been away only to reboot.
        bool rebooting = false;
    };
    std::wstring KeyOf(const TransferStatus& transfer) const;
    Slot& SlotAt(const std::wstring& key);
    void Show(std::size_t transfer, const std::wstring& key);
    void NoteHeld(const std::vector<PresentController>& present);
    void PlaceTransfers(const std::vector<TransferStatus>& transfers);
    void FollowUnits(const std::vector<TransferStatus>& transfers,
                     std::chrono::steady_clock::time_point now);
    void Compose(const std::vector<TransferStatus>& transfers);

    bool fixture;
    SlotNames names;
    std::chrono::steady_clock::duration rebootWindow;
    std::vector<Slot> slotsShown; // in their order on the screen (not "slots": a word Qt takes)
    std::vector<TransferStatus> last;
    std::vector<Tile> tiles;
};

struct StationCounters {
    std::uint32_t passed = 0; // completed, those already done since included
    std::uint32_t failed = 0;
    // Passed out of passed and failed, in tenths of a percent, rounded down (so 100 %
    // is only ever all passed); nothing while no transfer has passed or failed.
    std::optional<std::uint32_t> yieldTenths;
    std::wstring yield; // "97.5 %", or empty with no yield
    // With a count: the transfers still to end before the station ends.
    std::optional<std::uint32_t> remaining;
};

// `count` is the station's: it ends after so many transfers; 0 never.
StationCounters CountTransfers(const std::vector<TransferStatus>& transfers, std::uint32_t count);
