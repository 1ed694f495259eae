/*
 * Checks how a board turns lists of transfers and of plugged-in controllers into one tile for each
 * slot, along with the slot order and the station's counters. Update takes both lists and the time
 * from the test, so no station, device or real waiting is involved. The board remembers between
 * updates: the same lists can give a different tile depending on whether the slot was seen empty
 * before. That makes the order of the Update calls in a test part of what it checks.
 */
#include "../../station_window/SlotBoard.h"
#include "../../station_window/SlotOrder.h"

#include <gtest/gtest.h>

#include <set>

using namespace std::chrono_literals;
using State = TransferStatus::State;

namespace {

// An invented instant. Tests pass it, or an offset from it, to Update, so that hours go by at
// once.
const auto T0 = std::chrono::steady_clock::time_point{} + 1h;
constexpr std::chrono::milliseconds Window{15000};

// The defaults matter to the tests: every transfer counts as ended at T0, from which the reboot
// window is measured, and a total of 100 makes the records sent equal to the percentage.
TransferStatus Transfer(const std::wstring& usbPort, const std::wstring& unit, State state,
                        const std::string& port = "ttyACM0") {
    TransferStatus t;
    t.port = port;
    t.unit = unit;
    t.usbPort = usbPort;
    t.state = state;
    t.total = 100;
    t.endedSteady = T0;
    return t;
}

// The default port is the same as Transfer's, so a test with a single unit need not name it.
PresentController Plugged(const std::wstring& serialNumber, const std::wstring& usbPort,
                          const std::wstring& port = L"ttyACM0") {
    return {serialNumber, usbPort, port};
}

std::vector<std::wstring> Slots(const SlotBoard& board) {
    std::vector<std::wstring> keys;
    for (const Tile& tile : board.Tiles()) {
        keys.push_back(tile.slot);
    }
    return keys;
}

// Throws when the slot has no tile, which ends the test as failed instead of comparing against a
// made-up tile.
const Tile& TileAt(const SlotBoard& board, const std::wstring& slot) {
    for (const Tile& tile : board.Tiles()) {
        if (tile.slot == slot) {
            return tile;
        }
    }
    throw std::runtime_error("no such tile");
}

// The search moves on by one character after each match, so overlapping matches count too: "aa"
// occurs twice in "aaa". The part must not be empty, since that would match at every position.
std::size_t Occurrences(const std::wstring& text, const std::wstring& part) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::wstring::npos; ++at) {
        ++n;
    }
    return n;
}

} // namespace

TEST(SlotOrder, HubPortsNumberByNumberThenPortNamesInNaturalOrder) {
    struct Case {
        std::wstring before;
        std::wstring after;
    };
    // The first number that differs decides, however deep the paths are: 1-9.4.2 comes before 1-10
    // because 9 is less than 10. A hub's own path comes before the paths below it, and hub paths
    // come before port names.
    for (const Case& c :
         {Case{L"1-2.9", L"1-2.10"}, Case{L"1-2", L"1-2.1"}, Case{L"1-2.10", L"1-3"},
          Case{L"1-10", L"2-1"}, Case{L"1-9.4.2", L"1-10"}, Case{L"2-1", L"10-1"},
          Case{L"3-1", L"ttyACM0"}, Case{L"ttyACM2", L"ttyACM10"}, Case{L"ttyACM9", L"ttyUSB0"},
          Case{L"COM3", L"COM12"}}) {
        // Narrowing character by character is enough for the trace, because these names are all
        // ASCII.
        SCOPED_TRACE(std::string(c.before.begin(), c.before.end()) + " < " +
                     std::string(c.after.begin(), c.after.end()));
        EXPECT_TRUE(SlotBefore(c.before, c.after));
        // Checked both ways round and against itself, since sorting needs a strict order: an equal
        // pair reported as "before" would break it.
        EXPECT_FALSE(SlotBefore(c.after, c.before));
        EXPECT_FALSE(SlotBefore(c.before, c.before));
    }
}

TEST(SlotBoard, ASlotAppearsWhenFirstSeenAndKeepsItsPlaceInTheHubsOrder) {
    SlotBoard board({}, {}, Window);
    EXPECT_TRUE(board.Tiles().empty());
    std::vector<TransferStatus> transfers{Transfer(L"1-2.10", L"QVX-10", State::Programming)};
    // Only 1-2.10 has a transfer. Slot 1-2.9 is known from the plugged-in list alone, and that is
    // enough for a tile.
    board.Update(transfers, {Plugged(L"QVX-10", L"1-2.10"), Plugged(L"QVX-9", L"1-2.9")}, T0);
    EXPECT_EQ(Slots(board), (std::vector<std::wstring>{L"1-2.9", L"1-2.10"}));
    EXPECT_EQ(TileAt(board, L"1-2.9").state, TileState::Waiting); // seen, not yet started

    transfers.push_back(Transfer(L"1-2", L"QVX-2", State::Programming));
    transfers.push_back(Transfer(L"2-1", L"QVX-21", State::Programming));
    // The same unit as on 2-1. Both slots still get a tile, because a slot is told by its port and
    // not by the unit in it.
    transfers.push_back(Transfer(L"1-2.1", L"QVX-21", State::Programming));
    // No USB port path: its serial port is the slot.
    transfers.push_back(Transfer(L"", L"QVX-S", State::Programming, "ttyACM10"));
    transfers.push_back(Transfer(L"", L"QVX-T", State::Programming, "ttyACM2"));
    // Nothing is listed as plugged in here, so the new slots come from the transfers alone.
    board.Update(transfers, {}, T0);
    const std::vector<std::wstring> order{L"1-2", L"1-2.1",   L"1-2.9",   L"1-2.10",
                                          L"2-1", L"ttyACM2", L"ttyACM10"};
    EXPECT_EQ(Slots(board), order);
    // Everything unplugged: every slot keeps its place.
    for (TransferStatus& t : transfers) {
        t.state = State::Complete;
    }
    // An hour is far beyond the 15 second window, so the completed units count as unplugged and
    // not as rebooting.
    board.Update(transfers, {}, T0 + 1h);
    EXPECT_EQ(Slots(board), order);
    for (const Tile& tile : board.Tiles()) {
        EXPECT_EQ(tile.state, TileState::Waiting);
    }
}

TEST(SlotBoard, AFixturesPortsAreSlotsFromTheStartInTheirGivenOrderAndKeepTheirOutcome) {
    // The ports are given as 3, 10, 1, which is neither natural nor text order, so any sorting of
    // them would show.
    SlotBoard board({L"ttyUSB3", L"ttyUSB10", L"ttyUSB1"}, {{L"ttyUSB10", L"B"}}, Window);
    EXPECT_EQ(Slots(board), (std::vector<std::wstring>{L"ttyUSB3", L"ttyUSB10", L"ttyUSB1"}));
    EXPECT_EQ(board.Tiles()[1].name, L"B");
    EXPECT_EQ(board.Tiles()[0].name, L"ttyUSB3");
    // A fixture's port may be a USB device's: the port named is still the slot.
    std::vector<TransferStatus> transfers{Transfer(L"1-4", L"QVX-A", State::Failed, "ttyUSB10"),
                                          Transfer(L"", L"ttyUSB1", State::Complete, "ttyUSB1")};
    transfers[0].message = L"Programming Failed: Scan for the controller and try again.";
    // No controller is listed and the reboot window is long over. A slot found by USB path would
    // be waiting by now, but a fixture's port keeps its outcome.
    board.Update(transfers, {}, T0 + 1h);
    EXPECT_EQ(Slots(board), (std::vector<std::wstring>{L"ttyUSB3", L"ttyUSB10", L"ttyUSB1"}));
    EXPECT_EQ(TileAt(board, L"ttyUSB10").state, TileState::Failed);
    EXPECT_EQ(TileAt(board, L"ttyUSB10").reason, transfers[0].message);
    EXPECT_EQ(TileAt(board, L"ttyUSB1").state, TileState::Passed);
    EXPECT_EQ(TileAt(board, L"ttyUSB1").serialNumber, L""); // its unit is its port
    EXPECT_EQ(TileAt(board, L"ttyUSB3").state, TileState::Waiting);
}

TEST(SlotBoard, EachStateHasItsWordSymbolColourAndPatternAndTheTileItsDetails) {
    struct Case {
        State state;
        TileState tile;
        std::wstring line;
        std::wstring percent;
        double bar;
        std::wstring reason;
    };
    // Every case below gets this message and 42 records sent, and the expected values say which
    // states show them: the message when failed or stopped, the progress while programming.
    const std::wstring message = L"Error: 5\nTrying to send file to USB device on: ttyACM0";
    for (const Case& c : {
             Case{State::Programming, TileState::Programming, L"line 42 of 100", L"42 %", 0.42,
                  L""},
             Case{State::Complete, TileState::Passed, L"", L"", 0, L""},
             Case{State::Failed, TileState::Failed, L"", L"", 0, message},
             Case{State::Stopped, TileState::Stopped, L"", L"", 0, message},
             Case{State::AlreadyDone, TileState::AlreadyDone, L"", L"", 0, L""},
         }) {
        SCOPED_TRACE(StateName(c.state));
        SlotBoard board({}, {}, Window);
        TransferStatus t = Transfer(L"1-2", L"QVX-0042", c.state);
        t.sent = 42;
        t.message = message;
        board.Update({t}, {Plugged(L"QVX-0042", L"1-2")}, T0);
        ASSERT_EQ(board.Tiles().size(), 1u);
        const Tile& tile = board.Tiles()[0];
        EXPECT_EQ(tile.state, c.tile);
        EXPECT_EQ(tile.serialNumber, L"QVX-0042");
        EXPECT_EQ(tile.line, c.line);
        EXPECT_EQ(tile.percent, c.percent);
        EXPECT_DOUBLE_EQ(tile.barFraction, c.bar);
        EXPECT_EQ(tile.reason, c.reason);
        EXPECT_EQ(tile.serialNotUnique, L"");
    }
    // A set drops duplicates, so six entries from six states prove that no two share a word,
    // symbol, colour or pattern. A tile can then be told by any one of them.
    std::set<std::wstring> words, symbols;
    std::set<std::tuple<int, int, int>> colours;
    std::set<Hatch> hatches;
    int alarms = 0;
    for (const TileState state : {TileState::Waiting, TileState::Programming, TileState::Passed,
                                  TileState::Failed, TileState::AlreadyDone, TileState::Stopped}) {
        const TileLook& look = LookOf(state);
        words.insert(look.word);
        symbols.insert(look.symbol);
        colours.insert({look.colour.red, look.colour.green, look.colour.blue});
        hatches.insert(look.hatch);
        alarms += look.alarm ? 1 : 0;
    }
    EXPECT_EQ(words, (std::set<std::wstring>{L"waiting", L"programming", L"passed", L"failed",
                                             L"already done", L"stopped"}));
    EXPECT_EQ(symbols.size(), 6u);
    EXPECT_EQ(colours.size(), 6u);
    EXPECT_EQ(hatches.size(), 6u);
    EXPECT_EQ(alarms, 1);
    EXPECT_TRUE(LookOf(TileState::Failed).alarm);
}

TEST(SlotBoard, ProgressWithoutARecordCountShowsNoPercentageAndAFullBarAtTheEnd) {
    SlotBoard board({}, {}, Window);
    TransferStatus t = Transfer(L"1-2", L"QVX-1", State::Programming);
    // With a total of 0 there is nothing to divide by: the percentage stays empty and the bar at
    // 0. With 3 of 3 the fraction is exactly 1, so it can be compared without a tolerance.
    t.total = 0;
    board.Update({t}, {Plugged(L"QVX-1", L"1-2")}, T0);
    EXPECT_EQ(board.Tiles()[0].line, L"line 0 of 0");
    EXPECT_EQ(board.Tiles()[0].percent, L"");
    EXPECT_EQ(board.Tiles()[0].barFraction, 0);
    t.total = 3;
    t.sent = 3;
    board.Update({t}, {Plugged(L"QVX-1", L"1-2")}, T0);
    EXPECT_EQ(board.Tiles()[0].percent, L"100 %");
    EXPECT_EQ(board.Tiles()[0].barFraction, 1.0);
}

TEST(SlotBoard, AFailedTileKeepsItsReasonUntilItsUnitIsUnplugged) {
    SlotBoard board({}, {}, Window);
    const std::vector<PresentController> plugged{Plugged(L"QVX-A", L"1-2"),
                                                 Plugged(L"QVX-B", L"1-3", L"ttyACM1")};
    std::vector<TransferStatus> transfers{
        Transfer(L"1-2", L"QVX-A", State::Failed),
        Transfer(L"1-3", L"QVX-B", State::Programming, "ttyACM1")};
    transfers[0].message = L"Timeout while sending data from Line: 0\nof file: /home/zhang/张伟/"
                           L"fw.hex.\nProgramming Failed: Scan for the controller and try again.";
    // Time alone does not clear a failure: two hours on, with the unit still plugged in, the tile
    // is unchanged.
    for (int step = 0; step < 3; ++step) {
        board.Update(transfers, plugged, T0 + std::chrono::hours(step));
        EXPECT_EQ(TileAt(board, L"1-2").state, TileState::Failed);
        EXPECT_EQ(TileAt(board, L"1-2").reason, transfers[0].message);
    }
    // The unit beside it goes and comes: the failed tile stays.
    board.Update(transfers, {plugged[0]}, T0);
    EXPECT_EQ(TileAt(board, L"1-2").state, TileState::Failed);
    // The failed unit is gone at T0, the very moment its transfer ended, and its tile waits at
    // once. The reboot window protects passed tiles, not failed ones.
    board.Update(transfers, {plugged[1]}, T0);
    EXPECT_EQ(TileAt(board, L"1-2").state, TileState::Waiting);
    EXPECT_EQ(TileAt(board, L"1-2").reason, L"");
    EXPECT_EQ(TileAt(board, L"1-2").serialNumber, L"");
    EXPECT_EQ(TileAt(board, L"1-3").state, TileState::Programming); // still running
    // It is plugged in again: a new transfer.
    transfers.push_back(Transfer(L"1-2", L"QVX-A", State::Programming));
    board.Update(transfers, plugged, T0);
    EXPECT_EQ(TileAt(board, L"1-2").state, TileState::Programming);
}

TEST(SlotBoard, APassedTileStaysThroughItsRebootAndUntilItsUnitIsUnplugged) {
    SlotBoard board({}, {}, Window);
    const PresentController unit = Plugged(L"QVX-A", L"1-2");
    std::vector<TransferStatus> transfers{Transfer(L"1-2", L"QVX-A", State::Complete)};
    board.Update(transfers, {unit}, T0);
    EXPECT_EQ(board.Tiles()[0].state, TileState::Passed);
    // Away to reboot, and back within the window, which the station tells as a return.
    board.Update(transfers, {}, T0 + 2s);
    EXPECT_EQ(board.Tiles()[0].state, TileState::Passed);
    // The transfer now says already done, yet the tile stays passed, because the board never took
    // the slot as emptied. Only after the unplugging below does the same state show as already
    // done.
    transfers[0].state = State::AlreadyDone;
    board.Update(transfers, {unit}, T0 + 4s);
    EXPECT_EQ(board.Tiles()[0].state, TileState::Passed);
    board.Update(transfers, {unit}, T0 + 1h);
    EXPECT_EQ(board.Tiles()[0].state, TileState::Passed);
    // Unplugged: the slot waits; plugged in again, the unit is already done, each time.
    for (int again = 0; again < 2; ++again) {
        board.Update(transfers, {}, T0 + 2h);
        EXPECT_EQ(board.Tiles()[0].state, TileState::Waiting);
        board.Update(transfers, {unit}, T0 + 2h);
        EXPECT_EQ(board.Tiles()[0].state, TileState::AlreadyDone);
        EXPECT_EQ(board.Tiles()[0].serialNumber, L"QVX-A");
    }
}

TEST(SlotBoard, AUnitAwayLongerThanTheRebootWindowWasUnplugged) {
    SlotBoard board({}, {}, Window);
    const PresentController unit = Plugged(L"QVX-A", L"1-2");
    std::vector<TransferStatus> transfers{Transfer(L"1-2", L"QVX-A", State::Complete)};
    board.Update(transfers, {unit}, T0);
    // The window is counted from the end of the transfer at T0. At 14.999 s the absence still
    // passes for a reboot; at exactly 15 s it is an unplugging, so the limit itself is outside.
    board.Update(transfers, {}, T0 + Window - 1ms);
    EXPECT_EQ(board.Tiles()[0].state, TileState::Passed);
    board.Update(transfers, {}, T0 + Window);
    EXPECT_EQ(board.Tiles()[0].state, TileState::Waiting);
    transfers[0].state = State::AlreadyDone;
    board.Update(transfers, {unit}, T0 + Window + 1s);
    EXPECT_EQ(board.Tiles()[0].state, TileState::AlreadyDone);
}

TEST(SlotBoard, AUnitAlreadyDoneIsShownWhereItIsPluggedInNow) {
    SlotBoard board({}, {}, Window);
    std::vector<TransferStatus> transfers{Transfer(L"1-2", L"QVX-A", State::Complete),
                                          Transfer(L"1-3", L"QVX-B", State::Complete, "ttyACM1")};
    board.Update(transfers, {Plugged(L"QVX-A", L"1-2"), Plugged(L"QVX-B", L"1-3", L"ttyACM1")}, T0);
    // B is taken away, and A moved to B's place.
    transfers[0].state = State::AlreadyDone;
    transfers[0].port = "ttyACM5";
    // The transfer still carries USB port 1-2, where it ran. The tile follows the plugged-in list
    // to 1-3, and there A takes precedence over B's older completed transfer.
    board.Update(transfers, {Plugged(L"QVX-A", L"1-3", L"ttyACM5")}, T0 + 1h);
    EXPECT_EQ(TileAt(board, L"1-2").state, TileState::Waiting);
    EXPECT_EQ(TileAt(board, L"1-3").state, TileState::AlreadyDone);
    EXPECT_EQ(TileAt(board, L"1-3").serialNumber, L"QVX-A");
}

TEST(SlotBoard, NamedSlotsOfAnEarlierRunWaitInTheirPlacesFromTheStart) {
    // A name alone creates a waiting tile. The names are given out of order, and the tiles still
    // follow the hub's order, with the serial port last.
    SlotBoard board({}, {{L"1-2.10", L"A10"}, {L"1-2.9", L"A9"}, {L"ttyACM0", L"Bench"}}, Window);
    ASSERT_EQ(Slots(board), (std::vector<std::wstring>{L"1-2.9", L"1-2.10", L"ttyACM0"}));
    for (const Tile& tile : board.Tiles()) {
        EXPECT_EQ(tile.state, TileState::Waiting);
    }
    EXPECT_EQ(board.Tiles()[0].name, L"A9");
    board.Update({Transfer(L"1-2.1", L"QVX-1", State::Programming)}, {Plugged(L"QVX-1", L"1-2.1")},
                 T0);
    EXPECT_EQ(Slots(board), (std::vector<std::wstring>{L"1-2.1", L"1-2.9", L"1-2.10", L"ttyACM0"}));
    EXPECT_EQ(board.Tiles()[0].name, L"1-2.1"); // unnamed: its key

    board.SetName(L"1-2.1", L"Ä1 张");
    // An empty name removes the entry: the tile falls back to its key, and Names() no longer lists
    // the slot. Both names take effect without an Update.
    board.SetName(L"1-2.9", L"");
    EXPECT_EQ(board.Tiles()[0].name, L"Ä1 张");
    EXPECT_EQ(board.Tiles()[1].name, L"1-2.9");
    const SlotNames kept{{L"1-2.1", L"Ä1 张"}, {L"1-2.10", L"A10"}, {L"ttyACM0", L"Bench"}};
    EXPECT_EQ(board.Names(), kept);
    board.Update({Transfer(L"1-2.1", L"QVX-1", State::Complete)}, {}, T0 + 1h);
    EXPECT_EQ(board.Tiles()[0].name, L"Ä1 张");
    // The next run starts from what was kept.
    const SlotBoard next({}, board.Names(), Window);
    EXPECT_EQ(Slots(next), (std::vector<std::wstring>{L"1-2.1", L"1-2.10", L"ttyACM0"}));
}

TEST(SlotBoard, ASerialNumberNotUniqueIsSaidOnceBesideTheState) {
    const std::wstring notUnique = SerialNotUniqueText(L"QVX-DUP", L"1-3");
    const std::wstring failure = L"Programming Failed: Scan for the controller and try again.";
    struct Case {
        State state;
        std::wstring message;
        std::wstring reason;
    };
    // In the first case the message is empty, so the text has to come from the flag, the unit and
    // the slot. In the other two it already leads the message and must be taken out of the reason,
    // or the tile would say it twice.
    for (const Case& c : {Case{State::Programming, L"", L""},
                          Case{State::Failed, notUnique + L"\n" + failure, failure},
                          Case{State::Complete, notUnique + L"\nProgramming Complete", L""}}) {
        SCOPED_TRACE(StateName(c.state));
        SlotBoard board({}, {}, Window);
        TransferStatus t = Transfer(L"1-3", L"QVX-DUP", c.state);
        t.serialNotUnique = true;
        t.message = c.message;
        board.Update({t}, {Plugged(L"QVX-DUP", L"1-2"), Plugged(L"QVX-DUP", L"1-3")}, T0);
        const Tile& tile = TileAt(board, L"1-3");
        EXPECT_EQ(tile.state, TileStateOf(c.state));
        EXPECT_EQ(tile.serialNotUnique, notUnique);
        EXPECT_EQ(tile.reason, c.reason);
        // Joining both fields catches a repeat within one of them as well as one across the two.
        EXPECT_EQ(Occurrences(tile.serialNotUnique + tile.reason, L"is not unique"), 1u);
    }
}

TEST(StationCounters, PassedFailedYieldAndWhatRemainsOfTheCount) {
    std::vector<TransferStatus> transfers;
    // The order of the states is fixed by the cases below, each of which takes the first so many
    // of them: three gives two passed and one failed, four adds the stop, five the running one.
    for (const State state :
         {State::Complete, State::AlreadyDone, State::Failed, State::Stopped, State::Programming}) {
        transfers.push_back(Transfer(L"1-2", L"U", state));
    }
    struct Case {
        const char* name;
        std::size_t transfers;
        std::uint32_t count;
        std::uint32_t passed;
        std::uint32_t failed;
        std::wstring yield;
        std::optional<std::uint32_t> remaining;
    };
    // What remains is the count less the transfers that have ended, never below 0. A stop has no
    // place in the yield but does use up the count: with four of 10 ended, 6 remain. The running
    // fifth changes nothing. A count of 0 means no target, so nothing is said to remain.
    for (const Case& c : {
             Case{"nothing yet", 0, 0, 0, 0, L"", std::nullopt},
             Case{"nothing yet, of 5", 0, 5, 0, 0, L"", 5},
             Case{"one passed", 1, 0, 1, 0, L"100.0 %", std::nullopt},
             Case{"two of three, of 10", 3, 10, 2, 1, L"66.6 %", 7},
             Case{"a stop is no outcome", 4, 10, 2, 1, L"66.6 %", 6},
             Case{"running is not ended", 5, 10, 2, 1, L"66.6 %", 6},
             Case{"count reached", 5, 3, 2, 1, L"66.6 %", 0},
         }) {
        SCOPED_TRACE(c.name);
        const StationCounters counters = CountTransfers(
            std::vector<TransferStatus>(transfers.begin(), transfers.begin() + c.transfers),
            c.count);
        EXPECT_EQ(counters.passed, c.passed);
        EXPECT_EQ(counters.failed, c.failed);
        EXPECT_EQ(counters.yield, c.yield);
        // The number is absent exactly when the text is empty, so a yield of zero and no yield yet
        // can be told apart.
        EXPECT_EQ(counters.yieldTenths.has_value(), !c.yield.empty());
        EXPECT_EQ(counters.remaining, c.remaining);
    }
    // Only all passed is 100 %.
    std::vector<TransferStatus> many(1999, Transfer(L"1-2", L"U", State::Complete));
    many.push_back(Transfer(L"1-2", L"U", State::Failed));
    EXPECT_EQ(CountTransfers(many, 0).yield, L"99.9 %");
    EXPECT_EQ(CountTransfers({Transfer(L"1-2", L"U", State::Failed)}, 0).yield, L"0.0 %");
}

TEST(SlotBoard, AnotherStationsTransfersTakeTheSlotsAfresh) {
    SlotBoard board({}, {}, Window);
    const std::vector<PresentController> plugged{Plugged(L"QVX-A", L"1-2"),
                                                 Plugged(L"QVX-B", L"1-3", L"ttyACM1")};
    board.Update({Transfer(L"1-2", L"QVX-A", State::Failed),
                  Transfer(L"1-3", L"QVX-B", State::Complete, "ttyACM1")},
                 plugged, T0);
    // The new list no longer holds A's failed transfer. A is still plugged in, but its tile must
    // not keep a failure that the list does not back, so it waits.
    board.Update({Transfer(L"1-3", L"QVX-B", State::Programming, "ttyACM1")}, plugged, T0);
    EXPECT_EQ(TileAt(board, L"1-2").state, TileState::Waiting);
    EXPECT_EQ(TileAt(board, L"1-3").state, TileState::Programming);
}
