// The production line's window offscreen, over a real station: its transfers run by
// qvx-flash to simulated controllers on pseudo-terminals behind a simulated USB device
// list, its log a real file, its settings the test's own.
#include "../../app/Resources.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/file_dialog.h"
#include "../../platform/windows/linux/simulated_usb_devices.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/qt/window_handle.h"
#include "../../platform/windows/sound.h"
#include "../../station/StationLogReader.h"
#include "../../station_app/CStationDlg.h"
#include "../../station_app/StationCommandLine.h"
#include "../../station_app/StationDemoTimeline.h"
#include "../../station_app/StationResources.h"
#include "../../station_app/station_resource.h"
#include "simulator/UsbControllerRecord.h"
#include "support/LoaderTest.h"
#include "support/NumberedRecords.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// With fw.hex's 40 records of ten bytes each, 400 bytes in all, a limit of 50 cuts the line after
// the fifth record, so the transfer is sure to fail partway.
SimulatedController::Options HangsUpAfter(std::size_t bytes) {
    SimulatedController::Options options;
    options.hangUpAfterBytes = bytes;
    return options;
}

// Unlike a hang-up, this leaves the port open with the transfer unfinished: the unit stays in
// programming for as long as a test needs it, with no race against a fast transfer.
SimulatedController::Options HoldsAfter(std::size_t bytes) {
    SimulatedController::Options options;
    options.holdAfterBytes = bytes;
    return options;
}

// Keeps the tiles' order, so comparing the result with a list checks the number of tiles and their
// places as well as their states.
std::vector<TileState> States(const std::vector<Tile>& tiles) {
    std::vector<TileState> states;
    for (const Tile& tile : tiles) {
        states.push_back(tile.state);
    }
    return states;
}

// Each test plugs units in through `devices`, opens the window with Open or OpenDemo, and polls
// with Shows until the tiles reach the expected states. The window does its work on Qt's event
// loop, which no one else runs here, so waiting for a tile means running events. What a controller
// received can be awaited without them.
class StationWindow : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        ResetLoaderState();
        UseUsbDeviceSource(devices);
        AfxSetResourceModule(&StationResources());
        app.SetRegistryKey(L"Velkar");
        // The handler holds `this`, so TearDown must remove it before the fixture is gone.
        SetSoundHandlerForTesting([this](const std::wstring& alias) { sounds.push_back(alias); });
        // Fills `wire` as well, the bytes that a complete transfer must deliver. The folder's name
        // is not ASCII, so every test that opens this file also takes such a path through the
        // command line and the log.
        firmware = dir.Write("Prüfstand/fw.hex", NumberedRecords(40, &wire));
        logPath = dir.path() / "Prüfstand" / "station.jsonl";
    }
    void TearDown() override {
        // The window goes first, while the device source, the sound handler and the resources that
        // it was opened with are still in place.
        window.reset();
        timeline.reset();
        SetSoundHandlerForTesting(nullptr);
        UseUsbDeviceSource(nullptr);
        UseLoaderResources();
        LoaderTest::TearDown();
    }

    // Opens the window as `qvx-station FILE --log LOG` and the extra arguments would.
    void Open(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"qvx-station", firmware.string(), "--log",
                                           logPath.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const StationCommandLine commandLine = ReadStationCommandLine(arguments);
        // A refused command line shows its own message as the test's failure, instead of a window
        // that never appears.
        ASSERT_TRUE(commandLine.start) << NarrowForLocale(commandLine.message);
        window = std::make_unique<CStationDlg>(
            StationWindowSetup{commandLine.options, WidenAnsi(QVX_FLASH_BINARY)});
        ASSERT_TRUE(window->CreateModeless());
        // Lets what was queued while the window was created run before the test looks at it.
        QApplication::processEvents();
    }
    // The id must be that of a control in the window: the pointer is dereferenced unchecked.
    CWnd& Control(int id) { return *window->GetDlgItem(id); }
    std::wstring Text(int id) { return Control(id).GetWindowText(); }
    void Click(int id) {
        // The cast gives null for a control that is no push button. click() runs the connected
        // handlers before it returns, so a test can check their effect on the next line.
        auto* button = qobject_cast<QPushButton*>(WidgetOf(Control(id)));
        ASSERT_NE(button, nullptr);
        button->click();
    }
    std::vector<StationLogRecord> LogRecords() {
        // Reads the file anew at each call, so a test sees what the log holds at that moment.
        return ReadStationLog(WidenAnsi(logPath.string())).records;
    }
    // Waits, running the window's events, until `condition` holds.
    static bool Shows(const std::function<bool()>& condition) {
        // Runs the events before each look, so the condition sees what they changed. Gives false
        // after 30 seconds, which the caller has to assert.
        return WaitUntil(
            [&] {
                QApplication::processEvents();
                return condition();
            },
            30s);
    }
    bool ShowsStates(const std::vector<TileState>& states) {
        // The whole list must match at one look: a tile too many, or the right states in another
        // order, keeps it waiting until the time is up.
        return Shows([&] { return States(window->Tiles()) == states; });
    }
    // Opens the window as qvx-station-demo does, and starts the demo's timeline over it;
    // slots named by an earlier test would wait beside the demo's.
    void OpenDemo(bool holdAtPicture) {
        app.WriteProfileStringW(L"Station", L"Slot names", L"");
        // The window takes its reboot time from the timeline's own constant, so both agree on when
        // an unplugged unit counts as gone and not as rebooting.
        Open({"--reboot-window", std::to_string(StationDemoTimeline::RebootWindowSeconds)});
        timeline.emplace(StationDemoTimeline::Setup{devices, wire.size(), holdAtPicture});
    }
    // Closes the window, stopping what runs, before the timeline takes its units away.
    void CloseDemo() {
        // A round of the demo may be in the middle of a transfer, and closing then asks first; Yes
        // lets the close go through.
        SetMessageBoxHandler([](const std::wstring&) { return IDYES; });
        window->SendMessageW(WM_CLOSE);
        EXPECT_FALSE(window->Running());
        timeline.reset();
        // The scale is static and outlives the timeline; left shortened, it would carry over into
        // later tests.
        StationDemoTimeline::SetPauseScaleForTesting(1);
    }

    CWinApp app;
    std::shared_ptr<SimulatedUsbDevices> devices = std::make_shared<SimulatedUsbDevices>();
    TempDir dir;
    fs::path firmware;
    fs::path logPath;
    std::string wire; // what a controller gets of the file
    std::unique_ptr<CStationDlg> window;
    std::vector<std::wstring> sounds;
    std::optional<StationDemoTimeline> timeline;
};

} // namespace

// Four units at once: one hangs up partway, two share a serial number, one is ordinary. The count
// of four is used up by passed and failed transfers alike, after which the station stops by
// itself.
TEST_F(StationWindow, EveryOutcomeOnItsTileWithCountersSoundsAndOneLogLineEach) {
    SimulatedController passes, fails(HangsUpAfter(50)), twinA, twinB;
    // Listed out of port order on purpose: 1-2.9 must come before 1-2.10, which a comparison as
    // text would turn round.
    devices->SetDevices({UsbControllerRecord(passes, L"QVX-1", L"1-2.10"),
                         UsbControllerRecord(fails, L"QVX-2", L"1-2.9"),
                         UsbControllerRecord(twinA, L"BLANK", L"1-2.11"),
                         UsbControllerRecord(twinB, L"BLANK", L"1-2.12")});
    Open({"--count", "4"});
    EXPECT_EQ(Text(IDC_STATION_FILE), L"fw.hex   PIC18F4550   40 records");
    // A SHA-256 digest is 32 bytes, so 64 hexadecimal digits; the lead shows the first eight of
    // them.
    EXPECT_EQ(Text(IDC_STATION_SHA).size(), 64u);
    EXPECT_EQ(Text(IDC_STATION_SHA_LEAD), Text(IDC_STATION_SHA).substr(0, 8));
    EXPECT_EQ(Text(IDC_STATION_LOG), L"Log: " + WidenAnsi(logPath.string()));
    EXPECT_FALSE(Control(IDC_STATION_OPEN).IsWindowEnabled()); // the file is locked

    ASSERT_TRUE(
        ShowsStates({TileState::Failed, TileState::Passed, TileState::Passed, TileState::Passed}));
    const std::vector<Tile> tiles = window->Tiles();
    EXPECT_EQ(tiles[0].slot, L"1-2.9"); // in the order of the hub's ports
    EXPECT_EQ(tiles[1].slot, L"1-2.10");
    // The operator's words; the loader's own message stays in the log and the history.
    EXPECT_EQ(tiles[0].reason, L"Unplugged while programming: plug the unit in again");
    EXPECT_EQ(tiles[1].serialNotUnique, L"");
    EXPECT_NE(tiles[2].serialNotUnique.find(L"BLANK"), std::wstring::npos);
    EXPECT_NE(tiles[3].serialNotUnique.find(L"BLANK"), std::wstring::npos);
    // Three of the four finished transfers passed: 3 / 4 is 75.0 %. The failed one is not given
    // back to the count, so none remain.
    EXPECT_EQ(Text(IDC_STATION_COUNTERS), L"Passed 3   Failed 1   Yield 75.0 %\nRemaining 0 of 4");
    // Complete once qvx-flash has written it all; the controller reads it a moment later.
    EXPECT_TRUE(WaitUntil([&] { return twinA.Received() == wire && twinB.Received() == wire; }));
    ASSERT_TRUE(Shows([&] { return !window->Running(); }));
    EXPECT_TRUE(Control(IDC_STATION_OPEN).IsWindowEnabled());
    // One failure, one alarm. For the passes the test asks for at least one sound and leaves their
    // number open.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), L"SystemHand"), 1);
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), L"SystemAsterisk"), 1);
    const std::vector<StationLogRecord> records = LogRecords();
    // The failed transfer has its line too: four records, three of them complete.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const StationLogRecord& r) { return r.result == L"complete"; }),
              3);
}

TEST_F(StationWindow, StopAsksFirstAndEveryRunningTransferEndsStoppedAndLetsGoOfItsPort) {
    // Stops reading on after 60 of 400 bytes, so the transfer cannot end before the test answers
    // the question.
    SimulatedController holds(HoldsAfter(60));
    devices->SetDevices({UsbControllerRecord(holds, L"QVX-7", L"3-1")});
    Open();
    ASSERT_TRUE(ShowsStates({TileState::Programming}));
    ASSERT_TRUE(holds.WaitForBytes(60, 10s));
    ASSERT_TRUE(
        WaitUntil([&] { return window->Tiles()[0].line.find(L" of 40") != std::wstring::npos; }));

    std::vector<std::wstring> questions;
    // The handler captures this by reference: changing it later changes the answer to the next
    // question.
    int answer = IDNO;
    SetMessageBoxHandler([&](const std::wstring& text) {
        questions.push_back(text);
        return answer;
    });
    Click(IDC_STATION_STOP);
    ASSERT_EQ(questions.size(), 1u);
    // rfind with position 0 looks only at the start, so this asks whether the question begins with
    // these words.
    EXPECT_EQ(questions[0].rfind(L"1 transfer is running. Stop it?", 0), 0u);
    EXPECT_TRUE(window->Running());
    EXPECT_EQ(window->Tiles()[0].state, TileState::Programming);

    answer = IDYES;
    window->SendMessageW(WM_CLOSE); // closing asks the same
    ASSERT_EQ(questions.size(), 2u);
    // SendMessageW returns once the close has been handled, so the transfer must have ended by
    // now, without any waiting.
    EXPECT_FALSE(window->Running());
    const std::vector<StationLogRecord> records = LogRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, L"stopped");
    // The far end notices the closed port a little later than the window does, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return holds.PortClosedAndAllRead(); }));
}

// Without FILE the window asks with the file dialog; the chosen path is handed on to each
// transfer exactly, whatever its names, from a current folder that is not ASCII either.
TEST_F(StationWindow, AFileChosenInTheDialogIsSentWhateverItsNames) {
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    const fs::path before = fs::current_path();
    // Two-byte, three-byte and four-byte characters in UTF-8; the last also has a space in its
    // name.
    for (const std::string folder : {"Müller", "张伟", "🙂 Prüfstand"}) {
        SCOPED_TRACE(folder);
        const fs::path here = dir.path() / (folder + " cwd");
        fs::create_directories(here);
        fs::current_path(here);
        // The same 40 records as the fixture's file, so `wire` is still what the unit must
        // receive.
        const fs::path chosen = dir.Write(folder + "/MAIN.HEX", NumberedRecords(40));
        SetFileDialogChooser([&](const FileDialogRequest&) -> std::optional<std::wstring> {
            return WidenAnsi(chosen.string());
        });
        SimulatedController unit;
        devices->SetDevices({UsbControllerRecord(unit, L"QVX-1", L"1-1")});
        const StationCommandLine commandLine = ReadStationCommandLine({"qvx-station"});
        ASSERT_TRUE(commandLine.start);
        window = std::make_unique<CStationDlg>(
            StationWindowSetup{commandLine.options, WidenAnsi(QVX_FLASH_BINARY)});
        ASSERT_TRUE(window->CreateModeless());
        // The dialog has been asked and answered within CreateModeless, so the chooser can go
        // before its reference to `chosen` does.
        SetFileDialogChooser(nullptr);
        EXPECT_EQ(window->Header().path, WidenAnsi(chosen.string()));
        EXPECT_EQ(Text(IDC_STATION_FILE), L"MAIN.HEX   PIC18F4550   40 records");
        ASSERT_TRUE(ShowsStates({TileState::Passed}));
        EXPECT_TRUE(WaitUntil([&] { return unit.Received() == wire; }));
        window->SendMessageW(WM_CLOSE);
        window.reset();
    }
    fs::current_path(before);
}

// The file on disk is replaced while the station runs: the header says so, and a unit
// plugged in afterwards gets what the station read at its start.
TEST_F(StationWindow, AFileChangedOnDiskIsToldInTheHeaderAndUnitsGetWhatWasRead) {
    SimulatedController first, second;
    devices->SetDevices({UsbControllerRecord(first, L"QVX-1", L"1-1")});
    Open();
    ASSERT_TRUE(ShowsStates({TileState::Passed}));
    // The rename puts a different file under the same path in one step, so the station never finds
    // it missing or half written. It has 10 records and an extra line, so sending it by mistake
    // could not match `wire`.
    fs::rename(dir.Write("next.hex", NumberedRecords(10) + "changed\n"), firmware);
    EXPECT_TRUE(Shows([&] {
        return Text(IDC_STATION_FILE) == L"fw.hex   PIC18F4550   40 records  -- changed on disk: "
                                         L"units still get the file as it was read";
    }));
    // The first unit stays in the list, so its tile remains passed and only the second one is new.
    devices->SetDevices({UsbControllerRecord(first, L"QVX-1", L"1-1"),
                         UsbControllerRecord(second, L"QVX-2", L"1-2")});
    ASSERT_TRUE(ShowsStates({TileState::Passed, TileState::Passed}));
    EXPECT_TRUE(WaitUntil([&] { return second.Received() == wire; }));
    SetMessageBoxHandler([](const std::wstring&) { return IDYES; });
    window->SendMessageW(WM_CLOSE);
}

TEST_F(StationWindow, AFileThatCannotBeSentWholeIsRefusedBeforeAnythingStarts) {
    // Replaces the fixture's file before Open reads it. Its second line has 120 characters, over
    // the limit of 99.
    firmware = dir.Write("MAIN.HEX", "A\n" + std::string(120, 'B') + "\n");
    SimulatedController unit;
    devices->SetDevices({UsbControllerRecord(unit, L"QVX-1", L"1-1")});
    Open();
    EXPECT_FALSE(window->Running());
    const std::vector<std::wstring> boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"line 2 is longer than 99 characters; the file cannot be sent whole"),
              std::wstring::npos)
        << NarrowForLocale(boxes[0]);
    EXPECT_EQ(Text(IDC_STATION_FILE), L"MAIN.HEX: cannot be sent");
    EXPECT_TRUE(Control(IDC_STATION_OPEN).IsWindowEnabled());
    // Gives a transfer that had been started in spite of the refusal a chance to show itself
    // before the unit and the log are checked.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(unit.Received(), "");
    EXPECT_FALSE(fs::exists(logPath));
}

TEST_F(StationWindow, ASlotNamedByTheOperatorIsThereNamedOnTheNextStart) {
    SimulatedController unit;
    devices->SetDevices({UsbControllerRecord(unit, L"QVX-1", L"1-4")});
    // With 0.05 seconds for a reboot, an unplugged unit's slot turns to waiting almost at once
    // instead of staying passed.
    Open({"--reboot-window", "0.05"});
    ASSERT_TRUE(ShowsStates({TileState::Passed}));
    // Choosing the tile opens the slot's window: its history, and a name to give.
    std::wstring history;
    // Has to be queued before the click: the slot's window is modal and runs its own event loop
    // inside SendMessageW, so only an event already waiting can fill it in and close it.
    QTimer::singleShot(0, [&] {
        QWidget* slot = QApplication::activeModalWidget();
        ASSERT_NE(slot, nullptr);
        for (auto* edit : slot->findChildren<QLineEdit*>()) {
            edit->setText(QStringLiteral("A1 Müller"));
        }
        for (auto* lines : slot->findChildren<QPlainTextEdit*>()) {
            history = lines->toPlainText().toStdWString();
        }
        for (auto* button : slot->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("OK")) {
                button->click();
            }
        }
    });
    ASSERT_FALSE(window->TileRects().empty());
    const RECT tile = window->TileRects()[0];
    // Presses in the middle of the tile; the low word carries x and the high word y.
    window->SendMessageW(WM_LBUTTONDOWN, 0,
                         MAKELPARAM((tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2));
    EXPECT_EQ(window->Tiles()[0].name, L"A1 Müller");
    EXPECT_NE(history.find(L"  complete  QVX-1  40 of 40 records\n"), std::wstring::npos)
        << NarrowForLocale(history);

    // Back after its reboot: it stays passed. Unplugged for longer, its slot waits; plugged
    // in again, it is already done.
    devices->SetDevices({});
    ASSERT_TRUE(ShowsStates({TileState::Waiting}));
    devices->SetDevices({UsbControllerRecord(unit, L"QVX-1", L"1-4")});
    ASSERT_TRUE(ShowsStates({TileState::AlreadyDone}));
    // The unit that came back was recognized and not programmed again, so the log did not grow.
    EXPECT_EQ(LogRecords().size(), 1u);

    // The next start: the slot waits, named, before any controller is plugged in.
    window->SendMessageW(WM_CLOSE);
    window.reset();
    devices->SetDevices({});
    Open();
    // No device is listed, so this tile can only come from what was kept from the earlier window.
    ASSERT_EQ(window->Tiles().size(), 1u);
    EXPECT_EQ(window->Tiles()[0].slot, L"1-4");
    EXPECT_EQ(window->Tiles()[0].name, L"A1 Müller");
    EXPECT_EQ(window->Tiles()[0].state, TileState::Waiting);
}

// The demo's timeline at the moment its picture is taken: one tile in each state at once,
// in the order of the hub's ports.
TEST_F(StationWindow, TheDemosPictureShowsEveryStateAtOnce) {
    // Set before the timeline exists, so that all of its pauses run at a tenth of their length.
    StationDemoTimeline::SetPauseScaleForTesting(0.1);
    OpenDemo(true);
    ASSERT_TRUE(ShowsStates({TileState::Waiting, TileState::Failed, TileState::Passed,
                             TileState::Programming, TileState::AlreadyDone}));
    const std::vector<Tile> tiles = window->Tiles();
    // The waiting slot has no unit and so no serial number. QVX-103 appears twice, at indexes 2
    // and 3, and exactly those two tiles must carry the note that it is not unique.
    const std::vector<std::wstring> serials{L"", L"QVX-102", L"QVX-103", L"QVX-103", L"QVX-101"};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i].slot, L"1-1." + std::to_wstring(i + 1));
        EXPECT_EQ(tiles[i].serialNumber, serials[i]);
        EXPECT_EQ(tiles[i].serialNotUnique.empty(), i != 2 && i != 3);
    }
    EXPECT_EQ(tiles[1].reason, L"Unplugged while programming: plug the unit in again");
    CloseDemo();
}

// The demo as a newcomer meets it: every state comes up on the tiles within the minute,
// and the next round's units are programmed after it, so the window never goes idle.
TEST_F(StationWindow, TheDemosTimelineShowsEveryStateWithinTheMinuteRoundAfterRound) {
    StationDemoTimeline::SetPauseScaleForTesting(0.25);
    OpenDemo(false);
    std::set<TileState> seen;
    bool serialNotUnique = false;
    bool failedWithReason = false;
    // Gathers over many looks, since the states need not be on the tiles together; nothing seen is
    // ever taken back.
    const auto look = [&] {
        for (const Tile& tile : window->Tiles()) {
            seen.insert(tile.state);
            serialNotUnique = serialNotUnique || !tile.serialNotUnique.empty();
            failedWithReason =
                failedWithReason || (tile.state == TileState::Failed && !tile.reason.empty());
        }
    };
    const std::set<TileState> everyState{TileState::Waiting, TileState::Programming,
                                         TileState::Passed, TileState::Failed,
                                         TileState::AlreadyDone};
    EXPECT_TRUE(WaitUntil(
        [&] {
            QApplication::processEvents();
            look();
            // Equality, not inclusion: a state outside the five would stay in `seen` and keep this
            // from ever holding.
            return seen == everyState && serialNotUnique && failedWithReason;
        },
        60s));
    EXPECT_EQ(seen, everyState); // none stopped: only the operator stops a transfer
    EXPECT_TRUE(serialNotUnique);
    EXPECT_TRUE(failedWithReason);
    // QVX-201 is a unit of the next round; seeing it being programmed shows that the timeline went
    // on after the first.
    ASSERT_TRUE(Shows([&] {
        const std::vector<Tile>& tiles = window->Tiles();
        return std::any_of(tiles.begin(), tiles.end(), [](const Tile& tile) {
            return tile.state == TileState::Programming && tile.serialNumber == L"QVX-201";
        });
    }));
    CloseDemo();
}

// Reads command lines only, with no window or station. Start and status are checked apart because
// help does not start the window and is still no error: its status is 0.
TEST(StationCommandLineTest, TheStationsOwnOptionsAndMistakes) {
    struct Case {
        std::vector<std::string> arguments;
        bool start;
        int status;
        std::wstring messageStart;
    };
    for (const Case& c : {
             Case{{"qvx-station"}, true, 0, L""},
             Case{{"qvx-station", "fw.hex", "--count", "3", "--again"}, true, 0, L""},
             Case{{"qvx-station", "--count", "0"}, false, 105, L"qvx-station: --count: N must"},
             Case{{"qvx-station", "a.hex", "b.hex"}, false, 109, L"qvx-station: The following"},
             Case{{"qvx-station", "--help"}, false, 0, L"Velkar Station: programs"},
         }) {
        SCOPED_TRACE(c.arguments.back());
        const StationCommandLine line = ReadStationCommandLine(c.arguments);
        EXPECT_EQ(line.start, c.start);
        EXPECT_EQ(line.status, c.status);
        // Compares only the beginning of the message. The empty beginning in the first two cases
        // fits any message, so those settle just start and status.
        EXPECT_EQ(line.message.rfind(c.messageStart, 0), 0u) << NarrowForLocale(line.message);
    }
}
