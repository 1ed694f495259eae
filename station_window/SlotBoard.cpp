#include "SlotBoard.h"

#include "../platform/services/text.h"
#include "../state/Progress.h"
#include "../station/StationUnits.h"
#include "SlotOrder.h"

#include <algorithm>
#include <utility>

namespace {

// Where a controller is, as a slot.
std::wstring KeyOfController(const PresentController& controller) {
    // The same preference as in KeyOf without a fixture, so that a controller and its transfer
    // meet at one slot.
    return controller.usbPort.empty() ? controller.port : controller.usbPort;
}

bool Ended(const TransferStatus& transfer) {
    return transfer.state != TransferStatus::State::Programming;
}

// What the station advised, in the operator's words (the loader's own message, with its
// error code, stays in the slot's history); else the transfer's message without the
// serial number's line that starts it, which the tile says apart.
std::wstring ReasonOf(const TransferStatus& transfer) {
    if (!transfer.advice.empty()) {
        return transfer.advice;
    }
    std::wstring reason = transfer.message;
    const std::wstring notUnique = SerialNotUniqueText(transfer.unit, transfer.usbPort) + L"\n";
    if (transfer.serialNotUnique && reason.starts_with(notUnique)) {
        reason.erase(0, notUnique.size());
    }
    return reason;
}

} // namespace

SlotBoard::SlotBoard(std::vector<std::wstring> fixturePorts, SlotNames slotNames,
                     std::chrono::milliseconds window)
    : fixture(!fixturePorts.empty()), names(std::move(slotNames)), rebootWindow(window) {
    if (fixture) {
        // The slots keep the order given and count as held from the start. Update leaves that mark
        // alone for a fixture, so an outcome stays on its tile until another transfer takes the
        // slot.
        for (const std::wstring& port : fixturePorts) {
            slotsShown.push_back({port, std::nullopt, true, L"", false});
        }
    } else {
        // A named slot has its tile before any controller is seen there.
        for (const auto& [key, name] : names) {
            SlotAt(key);
        }
    }
    Compose({});
}

std::wstring SlotBoard::KeyOf(const TransferStatus& transfer) const {
    const std::wstring port = WidenAnsi(transfer.port);
    // A fixture's slots are keyed by port, so the USB port is passed over there even when it is
    // known.
    return fixture || transfer.usbPort.empty() ? port : transfer.usbPort;
}

SlotBoard::Slot& SlotBoard::SlotAt(const std::wstring& key) {
    auto at = std::find_if(slotsShown.begin(), slotsShown.end(),
                           [&](const Slot& s) { return s.key == key; });
    if (at == slotsShown.end()) {
        // A fixture's ports are all there from the start; this is none of them.
        at = fixture ? slotsShown.end()
                     : std::find_if(slotsShown.begin(), slotsShown.end(),
                                    [&](const Slot& s) { return SlotBefore(key, s.key); });
        // Inserting before the first slot that sorts after the key keeps the list in order; with a
        // fixture the slot goes to the end.
        at = slotsShown.insert(at, {key, std::nullopt, fixture, L"", false});
    }
    return *at;
}

void SlotBoard::Show(std::size_t transfer, const std::wstring& key) {
    // A transfer is shown by one slot at most, so it leaves its old slot before taking the new
    // one.
    for (Slot& slot : slotsShown) {
        if (slot.shown == transfer && slot.key != key) {
            slot.shown.reset();
            slot.rebooting = false;
        }
    }
    Slot& slot = SlotAt(key);
    // When the slot already shows this transfer, its rebooting mark survives: Compose needs it to
    // show a unit back from its reboot as passed.
    if (slot.shown != transfer) {
        slot.shown = transfer;
        slot.rebooting = false;
    }
}

void SlotBoard::Update(const std::vector<TransferStatus>& transfers,
                       const std::vector<PresentController>& present,
                       std::chrono::steady_clock::time_point now) {
    if (transfers.size() < last.size()) {
        // Fewer transfers than before: another station's; none of the tiles' is in it.
        for (Slot& slot : slotsShown) {
            slot.shown.reset();
            slot.rebooting = false;
        }
        last.clear();
    }
    if (!fixture) {
        NoteHeld(present);
    }
    PlaceTransfers(transfers);
    FollowUnits(transfers, now);
    last = transfers;
    Compose(transfers);
}

void SlotBoard::NoteHeld(const std::vector<PresentController>& present) {
    for (Slot& slot : slotsShown) {
        slot.held = false;
    }
    for (const PresentController& controller : present) {
        Slot& slot = SlotAt(KeyOfController(controller));
        slot.held = true;
        slot.unitHeld = UnitName(controller);
    }
}

// Each new transfer takes its slot; a unit found already done takes the slot it is at.
void SlotBoard::PlaceTransfers(const std::vector<TransferStatus>& transfers) {
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const TransferStatus& t = transfers[i];
        if (i >= last.size()) {
            Show(i, KeyOf(t)); // a new transfer takes its slot
            continue;
        }
        // A unit that it completed is back, perhaps at another slot: the tile where it
        // is now says it is done.
        const bool returned = t.state == TransferStatus::State::AlreadyDone &&
                              (last[i].state != t.state || last[i].port != t.port);
        if (returned) {
            // Where it ran, when it is there: units that share a serial number are told
            // apart by that.
            const auto holds = [&](const Slot& s) { return s.held && s.unitHeld == t.unit; };
            auto at = std::find_if(slotsShown.begin(), slotsShown.end(),
                                   [&](const Slot& s) { return s.key == KeyOf(t) && holds(s); });
            if (at == slotsShown.end()) {
                at = std::find_if(slotsShown.begin(), slotsShown.end(), holds);
            }
            Show(i, at != slotsShown.end() ? at->key : KeyOf(t));
        }
    }
}

// A slot whose unit has gone (not to reboot) waits for the next.
void SlotBoard::FollowUnits(const std::vector<TransferStatus>& transfers,
                            std::chrono::steady_clock::time_point now) {
    for (Slot& slot : slotsShown) {
        // Back once more, and found already done again, which changes nothing in its
        // transfer: the latest of its unit's.
        if (!slot.shown && slot.held && !fixture) {
            for (std::size_t i = transfers.size(); i-- > 0;) {
                if (transfers[i].state == TransferStatus::State::AlreadyDone &&
                    transfers[i].unit == slot.unitHeld) {
                    slot.shown = i;
                    break;
                }
            }
        }
        if (!slot.shown || slot.held) {
            continue;
        }
        const TransferStatus& t = transfers[*slot.shown];
        slot.rebooting =
            t.state == TransferStatus::State::Complete && now < t.endedSteady + rebootWindow;
        if (Ended(t) && !slot.rebooting) {
            slot.shown.reset();
        }
    }
}

void SlotBoard::Compose(const std::vector<TransferStatus>& transfers) {
    tiles.clear();
    for (const Slot& slot : slotsShown) {
        Tile tile;
        tile.slot = slot.key;
        const auto named = names.find(slot.key);
        tile.name = named != names.end() ? named->second : slot.key;
        if (slot.shown) {
            const TransferStatus& t = transfers[*slot.shown];
            // Back from its reboot, which the station counts as a return.
            const bool rebooted = slot.rebooting && t.state == TransferStatus::State::AlreadyDone;
            tile.state = rebooted ? TileState::Passed : TileStateOf(t.state);
            // A unit may go by the name of its port; that is not shown as a serial number.
            const bool serialNumber = t.unit != t.usbPort && t.unit != WidenAnsi(t.port);
            tile.serialNumber = serialNumber ? t.unit : L"";
            if (t.state == TransferStatus::State::Programming) {
                tile.line = L"line " + std::to_wstring(t.sent) + L" of " + std::to_wstring(t.total);
                // With a total of zero there is no share to work out: the percentage stays empty
                // and the bar keeps its default.
                if (t.total != 0) {
                    const ProgressView progress = ProgressOf(t.sent, t.total);
                    tile.percent = progress.percentText;
                    tile.barFraction = std::clamp(progress.barPosition, 0, 100) / 100.0;
                }
            }
            if (t.state == TransferStatus::State::Failed ||
                t.state == TransferStatus::State::Stopped) {
                tile.reason = ReasonOf(t);
            }
            if (t.serialNotUnique) {
                tile.serialNotUnique = SerialNotUniqueText(t.unit, t.usbPort);
            }
        }
        tiles.push_back(std::move(tile));
    }
}

void SlotBoard::SetName(const std::wstring& slot, const std::wstring& name) {
    if (name.empty()) {
        names.erase(slot);
    } else {
        names[slot] = name;
    }
    // The tiles are changed in place, since composing them again would need the transfers. An
    // empty name brings back the slot's key.
    for (Tile& tile : tiles) {
        if (tile.slot == slot) {
            tile.name = name.empty() ? slot : name;
        }
    }
}

StationCounters CountTransfers(const std::vector<TransferStatus>& transfers, std::uint32_t count) {
    StationCounters counters;
    std::uint32_t ended = 0;
    for (const TransferStatus& t : transfers) {
        ended += Ended(t) ? 1 : 0;
        counters.passed += t.state == TransferStatus::State::Complete ||
                                   t.state == TransferStatus::State::AlreadyDone
                               ? 1
                               : 0;
        counters.failed += t.state == TransferStatus::State::Failed ? 1 : 0;
    }
    // Stopped transfers are ended but not judged, so they leave the yield alone; with none judged
    // it stays unset.
    if (const std::uint64_t judged = std::uint64_t{counters.passed} + counters.failed;
        judged != 0) {
        // Rounded down in tenths of a percent: 7 passed and 2 failed give 7000 / 9 = 777, shown as
        // 77.7 %. One failure thus keeps it below 100.0 %. The 64-bit product cannot overflow for
        // 32-bit counts.
        const auto tenths =
            static_cast<std::uint32_t>(counters.passed * std::uint64_t{1000} / judged);
        counters.yieldTenths = tenths;
        counters.yield = std::to_wstring(tenths / 10) + L"." + std::to_wstring(tenths % 10) + L" %";
    }
    if (count != 0) {
        // Capped so that the unsigned difference cannot wrap: 12 ended of 10 leaves 0. A count of
        // zero sets no remainder.
        counters.remaining = count - std::min(ended, count);
    }
    return counters;
}
