// The production line's window on Windows: its station programs the controllers that
// SetupAPI lists (written to the registry), each transfer a qvx-flash.exe of its own on
// a COM port that scripts/windows_test.sh links to a simulated controller: COM5 a fast
// one that passes, COM6 a slow one that is still programming when Stop is pressed, and
// COM9 linked to nothing, which fails. Once the three tiles show passed, failed and
// programming it prints "picture DPI", with the sizes of the header's large fonts
// ("font ID PIXELS") and of the tiles ("tile INDEX WIDTH HEIGHT"), and holds the window
// still and drawn until the file RELEASE exists: whoever takes its picture from outside
// makes it once the picture is taken, however long that took. Then it stops the station.
// Usage: station-window QVX_FLASH FIRMWARE LOG RELEASE [gtest options], FIRMWARE a file of
// 1501 records for a PIC18F4550, long enough at COM6's pace to be stopped half way.
#include "../../platform/services/text.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/sound.h"
#include "../../platform/windows/win32/dpi_layout.h"
#include "../../platform/windows/window_wait.h"
#include "../../station/StationLogReader.h"
#include "../../station_app/CStationDlg.h"
#include "../../station_app/StationCommandLine.h"
#include "../../station_app/StationResources.h"
#include "../../station_app/station_resource.h"
#include "FakeUsbDevices.h"
#include "RunMessages.h"
#include "TextFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string qvxFlash;
std::string firmware;
std::string logPath;
std::string releasePath;

std::vector<TileState> States(const std::vector<Tile>& tiles) {
    std::vector<TileState> states;
    for (const Tile& tile : tiles) {
        states.push_back(tile.state);
    }
    return states;
}

// The log's results, one per line, in the order of the tiles' ports.
std::vector<std::wstring> Results() {
    std::vector<std::wstring> results;
    for (const wchar_t* port : {L"COM5", L"COM9", L"COM6"}) {
        for (const StationLogRecord& record : ReadStationLog(WidenAnsi(logPath)).records) {
            if (record.port == port) {
                results.push_back(record.result);
            }
        }
    }
    return results;
}

class StationWindowUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        // In the order of the hub's ports, which is the tiles' order.
        WriteFakeDevices({{L"QVX Bootloader", L"USB Serial Device (COM5)", true, L"QVX-1",
                           L"Port_#0001.Hub_#0001"},
                          {L"QVX Bootloader", L"USB Serial Device (COM9)", true, L"QVX-2",
                           L"Port_#0002.Hub_#0001"},
                          {L"QVX Bootloader", L"USB Serial Device (COM6)", true, L"QVX-3",
                           L"Port_#0003.Hub_#0001"}});
        SetSoundHandlerForTesting([this](const std::wstring& alias) { sounds.push_back(alias); });
        SetMessageBoxHandler([this](const std::wstring& text) {
            questions.push_back(text);
            return answer;
        });
        app.SetRegistryKey(L"Velkar");
    }
    void TearDown() override {
        if (window) {
            window->DestroyWindow();
        }
        SetMessageBoxHandler(nullptr);
        SetSoundHandlerForTesting(nullptr);
        RemoveFakeDevices();
    }

    void Open() {
        const StationCommandLine commandLine =
            ReadStationCommandLine({"qvx-station", firmware, "--log", logPath});
        ASSERT_TRUE(commandLine.start) << NarrowForLocale(commandLine.message);
        window = std::make_unique<CStationDlg>(
            StationWindowSetup{commandLine.options, WidenAnsi(qvxFlash)});
        ASSERT_TRUE(window->CreateModeless());
        // Shown, as DoModal shows it in qvx-station.exe.
        ShowWindow(window->m_hWnd, SW_SHOW);
    }
    std::wstring Text(int id) const {
        wchar_t text[256] = {};
        GetDlgItemTextW(window->m_hWnd, id, text, 256);
        return text;
    }
    void Click(int id) {
        window->SendMessageW(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(window->m_hWnd, id)));
    }
    // Each qvx-flash.exe is a Wine process of its own: starting one takes some seconds on
    // a busy machine.
    bool Shows(const std::function<bool()>& condition) { return RunMessagesFor(condition, 120s); }

    CWinApp app;
    std::unique_ptr<CStationDlg> window;
    std::vector<std::wstring> sounds;
    std::vector<std::wstring> questions;
    int answer = IDNO;
};

} // namespace

TEST_F(StationWindowUnderWine, EachOutcomeOnItsTileThenStopAsksAndTheRunningTransferEndsStopped) {
    Open();
    ASSERT_TRUE(window->Running());
    EXPECT_EQ(Text(IDC_STATION_FILE),
              fs::path(firmware).filename().wstring() + L"   PIC18F4550   1501 records");
    EXPECT_EQ(Text(IDC_STATION_SHA).size(), 64u);
    EXPECT_EQ(Text(IDC_STATION_LOG), L"Log: " + WidenAnsi(logPath));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window->m_hWnd, IDC_STATION_OPEN)));

    ASSERT_TRUE(Shows([&] {
        const std::vector<Tile>& tiles = window->Tiles();
        return States(tiles) == std::vector<TileState>{TileState::Passed, TileState::Failed,
                                                       TileState::Programming} &&
               tiles[2].line.find(L" of 1501") != std::wstring::npos;
    })) << "tiles: "
        << window->Tiles().size();
    const std::vector<Tile> tiles = window->Tiles();
    EXPECT_EQ(tiles[0].slot, L"Port_#0001.Hub_#0001");
    EXPECT_EQ(tiles[0].serialNumber, L"QVX-1");
    EXPECT_EQ(tiles[1].reason,
              L"The unit's port would not open: unplug the unit and plug it in again")
        << NarrowForLocale(tiles[1].reason);
    EXPECT_EQ(Text(IDC_STATION_COUNTERS), L"Passed 1   Failed 1   Yield 50.0 %");
    EXPECT_EQ(Results(), (std::vector<std::wstring>{L"complete", L"failed"}));
    // The failure's sound; the pass's, unless both came at one step (the failure's wins).
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), L"SystemHand"), 1);
    EXPECT_LE(sounds.size(), 2u);
    // Every header text whole at this DPI, in the fonts given to the controls.
    // (Not the Sounds check box: TextFits measures a button's text inside a push
    // button's edges, which a check box does not have.)
    for (int id : {IDC_STATION_FILE, IDC_STATION_SHA_LEAD, IDC_STATION_LOG, IDC_STATION_COUNTERS,
                   IDC_STATION_OPEN, IDC_STATION_STOP}) {
        EXPECT_TRUE(TextFits(GetDlgItem(window->m_hWnd, id))) << "cut: control " << id;
    }

    // Held still for the picture: the window's step timer (1, the one OnCancel ends) off,
    // so that no step repaints it while X is read, and drawn whole once. Wine draws a
    // window's paint on the screen as it goes, so a picture taken while a step repaints
    // shows it half drawn. Stop steps the station itself.
    window->KillTimer(1);
    RedrawWindow(window->m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    // What the script compares between DPIs: the header's large fonts and the tiles.
    std::printf("picture %u\n", WindowDpi(window->m_hWnd));
    for (int id : {IDC_STATION_SHA_LEAD, IDC_STATION_COUNTERS}) {
        LOGFONTW font{};
        GetObjectW(
            reinterpret_cast<HFONT>(SendDlgItemMessageW(window->m_hWnd, id, WM_GETFONT, 0, 0)),
            sizeof(font), &font);
        std::printf("font %d %ld\n", id, static_cast<long>(-font.lfHeight));
    }
    ASSERT_EQ(window->TileRects().size(), 3u);
    for (std::size_t i = 0; i < window->TileRects().size(); ++i) {
        const RECT& tile = window->TileRects()[i];
        std::printf("tile %zu %ld %ld\n", i, static_cast<long>(tile.right - tile.left),
                    static_cast<long>(tile.bottom - tile.top));
    }
    std::fflush(stdout);
    // Held still until the picture is taken: a picture of a Wine window shows its painting
    // only once X has it, which takes what it takes on a busy machine.
    const auto heldSince = std::chrono::steady_clock::now();
    while (!fs::exists(releasePath) && std::chrono::steady_clock::now() - heldSince < 120s) {
        SleepKeepingWindowDrawn(*window, 20);
    }
    ASSERT_TRUE(fs::exists(releasePath)) << "the window's picture was not taken in two minutes";

    // Not stopped without the operator's yes.
    answer = IDNO;
    Click(IDC_STATION_STOP);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].rfind(L"1 transfer is running. Stop it?", 0), 0u)
        << NarrowForLocale(questions[0]);
    EXPECT_TRUE(window->Running());
    EXPECT_EQ(window->Tiles()[2].state, TileState::Programming);

    answer = IDYES;
    Click(IDC_STATION_STOP);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(States(window->Tiles()),
              (std::vector<TileState>{TileState::Passed, TileState::Failed, TileState::Stopped}));
    EXPECT_EQ(Results(), (std::vector<std::wstring>{L"complete", L"failed", L"stopped"}));
    EXPECT_EQ(Text(IDC_STATION_STOP), L"Start");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->m_hWnd, IDC_STATION_OPEN)));
}

int main(int argc, char** argv) {
    AfxPrepareProcess();
    AfxSetResourceModule(&StationResources());
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: station-window QVX_FLASH FIRMWARE LOG RELEASE\n");
        return 2;
    }
    qvxFlash = argv[1];
    firmware = argv[2];
    logPath = argv[3];
    releasePath = argv[4];
    return RUN_ALL_TESTS();
}
