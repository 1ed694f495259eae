// The window's model fed by a real station: transfers run by qvx-flash to simulated
// controllers behind a simulated USB device list, and read back from the real log.
#include "../../platform/services/escaped_text.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/linux/simulated_usb_devices.h"
#include "../../station/Station.h"
#include "../../station/StationLog.h"
#include "../../station_window/SlotBoard.h"
#include "../../station_window/SlotHistory.h"
#include "../../station_window/StationHeader.h"
#include "simulator/SimulatedController.h"
#include "simulator/UsbControllerRecord.h"
#include "support/HostileTexts.h"
#include "support/LoaderTest.h"
#include "support/NumberedRecords.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The result is sorted so that the comparisons below do not depend on the order in which Present()
// lists the controllers. Duplicates stay in, so a controller listed twice would fail them.
std::vector<std::wstring> SerialNumbers(const std::vector<PresentController>& present) {
    std::vector<std::wstring> serialNumbers;
    for (const PresentController& controller : present) {
        serialNumbers.push_back(controller.serialNumber);
    }
    std::sort(serialNumbers.begin(), serialNumbers.end());
    return serialNumbers;
}

// Each test starts from a reset loader with the simulated list as the USB device source. TearDown
// takes the list out again, so that a later test in the same program does not read it.
class BoardOverStation : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLoaderState();
        UseUsbDeviceSource(devices);
    }
    void TearDown() override { UseUsbDeviceSource(nullptr); }

    // Held by pointer on both sides: the test calls SetDevices on it while the station runs, which
    // is how a unit gets unplugged halfway.
    std::shared_ptr<SimulatedUsbDevices> devices = std::make_shared<SimulatedUsbDevices>();
    TempDir dir;
};

} // namespace

TEST_F(BoardOverStation, TilesCountersAndHistoryFollowARealStation) {
    const fs::path file = dir.Write("Müller/fw.hex", NumberedRecords(40));
    const std::wstring log = WidenAnsi((dir.path() / "Müller" / "station.jsonl").string());
    SimulatedController a, b;
    SimulatedController::Options hangs;
    hangs.hangUpAfterBytes = 50;
    SimulatedController c(hangs);
    devices->SetDevices({UsbControllerRecord(a, L"QVX-A", L"1-2.10"),
                         UsbControllerRecord(b, L"QVX-B", L"1-2.9"),
                         UsbControllerRecord(c, L"QVX-C", L"1-2.11")});

    const StationHeader header = ReadStationHeader(file.string(), log);
    ASSERT_EQ(header.refusal, L"");
    StationSetup setup;
    setup.program = WidenAnsi(QVX_FLASH_BINARY);
    setup.firmwarePath = header.firmware.scan.path;
    setup.totalRecords = header.records;
    setup.sha256 = header.sha256;
    setup.count = 3;
    setup.logPath = header.logPath;
    Station station(setup);
    std::string problem;
    ASSERT_TRUE(station.Start(problem)) << problem;

    SlotBoard board({}, {{L"1-2.9", L"B9"}}, setup.rebootWindow);
    EXPECT_EQ(board.Tiles().size(), 1u);
    const auto step = [&] {
        station.Step();
        board.Update(station.Transfers(), station.Present(), std::chrono::steady_clock::now());
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            step();
            return station.Finished();
        },
        60s));

    EXPECT_EQ(SerialNumbers(station.Present()),
              (std::vector<std::wstring>{L"QVX-A", L"QVX-B", L"QVX-C"}));
    const std::vector<Tile>& tiles = board.Tiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].slot, L"1-2.9");
    EXPECT_EQ(tiles[0].name, L"B9");
    EXPECT_EQ(tiles[0].serialNumber, L"QVX-B");
    EXPECT_EQ(tiles[0].state, TileState::Passed);
    EXPECT_EQ(tiles[1].slot, L"1-2.10");
    EXPECT_EQ(tiles[1].name, L"1-2.10");
    EXPECT_EQ(tiles[1].state, TileState::Passed);
    EXPECT_EQ(tiles[2].slot, L"1-2.11");
    EXPECT_EQ(tiles[2].state, TileState::Failed);
    const std::wstring reason = tiles[2].reason;
    EXPECT_EQ(reason, L"Unplugged while programming: plug the unit in again");
    const StationCounters counters = CountTransfers(station.Transfers(), setup.count);
    EXPECT_EQ(counters.passed, 2u);
    EXPECT_EQ(counters.failed, 1u);
    EXPECT_EQ(counters.yield, L"66.6 %");
    EXPECT_EQ(counters.remaining, 0u);

    // The failed unit is unplugged: its slot waits; the others stay passed.
    devices->SetDevices(
        {UsbControllerRecord(a, L"QVX-A", L"1-2.10"), UsbControllerRecord(b, L"QVX-B", L"1-2.9")});
    ASSERT_TRUE(WaitUntil([&] {
        step();
        return station.Present().size() == 2;
    }));
    EXPECT_EQ(SerialNumbers(station.Present()), (std::vector<std::wstring>{L"QVX-A", L"QVX-B"}));
    EXPECT_EQ(board.Tiles()[2].state, TileState::Waiting);
    EXPECT_EQ(board.Tiles()[2].reason, L"");
    EXPECT_EQ(board.Tiles()[0].state, TileState::Passed);
    EXPECT_EQ(board.Tiles()[1].state, TileState::Passed);

    // What happened there stays in the log, with a line that someone damaged beside it.
    std::ofstream(dir.path() / "Müller" / "station.jsonl", std::ios::app) << "{\"port\": \n";
    const SlotHistory history = ReadSlotHistory(log, L"1-2.11");
    EXPECT_EQ(history.problem, L"");
    EXPECT_EQ(history.skipped, 1u);
    ASSERT_EQ(history.transfers.size(), 1u);
    EXPECT_EQ(history.transfers[0].unit, L"QVX-C");
    EXPECT_EQ(history.transfers[0].result, L"failed");
    // The history keeps the loader's own message, with its error code, that the tile's
    // operator's words stand for.
    EXPECT_EQ(history.transfers[0].message.rfind(
                  L"Error: 5\nTrying to send file to USB device on: pts/", 0),
              0u);
    EXPECT_EQ(history.transfers[0].sha256, WidenAnsi(header.sha256));
    EXPECT_EQ(history.transfers[0].file, header.path);
    EXPECT_EQ(ReadSlotHistory(log, L"1-2.9").transfers.size(), 1u);
    EXPECT_EQ(ReadSlotHistory(log, L"1-2.9").transfers[0].result, L"complete");
}

// Anyone who can write the log wrote its texts: a slot's history shows each record on its
// lines, the unit's words escaped, its message's lines each escaped.
TEST(SlotHistory, ADevicesWordsInTheLogShowOnTheirOwnLinesEscaped) {
    TempDir dir;
    const fs::path log = dir.path() / "station.jsonl";
    for (const HostileText& hostile : HostileTexts()) {
        SCOPED_TRACE(hostile.name);
        TransferStatus transfer;
        transfer.port = "ttyACM0";
        transfer.unit = hostile.text;
        transfer.usbPort = L"1-2";
        transfer.state = TransferStatus::State::Failed;
        // Its lines as the transfer printed them, the device's words escaped there; a
        // control character that came through all the same is escaped here.
        transfer.message = L"Could not open port " + hostile.shown + L"\x1b[2J\nError: 2";
        // Truncating leaves one record for each hostile text, which the line count below relies
        // on.
        std::ofstream(log, std::ios::trunc) << StationLogLine(transfer, L"fw.hex", "ab12");
        const std::wstring text = SlotHistoryText(ReadSlotHistory(WidenAnsi(log.string()), L"1-2"));
        // The shown form of what the log kept exactly.
        const std::wstring shown = EscapeControls(hostile.Kept());
        EXPECT_NE(text.find(L"  failed  " + shown + L"  0 of 0 records\n    Could not open port " +
                            hostile.shown + L"\\x1b[2J\n    Error: 2\n"),
                  std::wstring::npos);
        // One line for the record and two for its message; a fourth would mean that a line break
        // in the unit's text got through.
        EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 3);
        EXPECT_EQ(std::count_if(text.begin(), text.end(),
                                [](wchar_t c) { return c != L'\n' && ActsOnTerminal(c); }),
                  0);
    }
}
