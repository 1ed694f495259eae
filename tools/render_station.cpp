// Renders the production line's window offscreen at the moment the demo's timeline shows
// every state of a tile at once (its fourth unit held half way), to station-window.png
// in the given folder. Each transfer is run by the qvx-flash beside this program.
// Usage: render-station OUTPUT_FOLDER SAMPLE_FILE LOG_FILE
#include "../platform/services/process.h"
#include "../platform/services/text.h"
#include "../platform/windows/linux/simulated_usb_devices.h"
#include "../platform/windows/message_box.h"
#include "../platform/windows/qt/window_handle.h"
#include "../station_app/CStationDlg.h"
#include "../station_app/StationCommandLine.h"
#include "../station_app/StationDemoTimeline.h"
#include "../station_app/StationResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

std::vector<TileState> States(const std::vector<Tile>& tiles) {
    std::vector<TileState> states;
    for (const Tile& tile : tiles) {
        states.push_back(tile.state);
    }
    return states;
}

// Runs the window's events until `condition` holds; false after a minute.
bool RunUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60'000) {
            return false;
        }
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render-station OUTPUT_FOLDER SAMPLE_FILE LOG_FILE\n");
        return 2;
    }
    AfxPrepareProcess();
    QApplication app(argc, argv);
    CWinApp settings; // the slots' names and the sounds' switch: the user's, fresh
    settings.SetRegistryKey(L"Velkar");
    AfxSetResourceModule(&StationResources());
    SetMessageBoxHandler([](const std::wstring& text) {
        std::fprintf(stderr, "message: %s\n", NarrowForLocale(text).c_str());
        return IDYES;
    });
    const auto devices = std::make_shared<SimulatedUsbDevices>();
    UseUsbDeviceSource(devices);

    const StationCommandLine commandLine =
        ReadStationCommandLine({"qvx-station", argv[2], "--log", argv[3], "--reboot-window",
                                std::to_string(StationDemoTimeline::RebootWindowSeconds)});
    CStationDlg dialog(StationWindowSetup{commandLine.options, SiblingProgramPath(L"qvx-flash")});
    if (!dialog.CreateModeless()) {
        return 1;
    }
    // The pauses need not last: the picture is of one moment, which the timeline holds.
    StationDemoTimeline::SetPauseScaleForTesting(0.1);
    std::error_code error;
    const auto fileBytes = std::filesystem::file_size(argv[2], error);
    std::optional<StationDemoTimeline> timeline;
    timeline.emplace(StationDemoTimeline::Setup{devices, error ? 0 : fileBytes, true});

    const std::vector<TileState> moment{TileState::Waiting, TileState::Failed, TileState::Passed,
                                        TileState::Programming, TileState::AlreadyDone};
    if (!RunUntil([&] { return States(dialog.Tiles()) == moment; })) {
        std::fprintf(stderr, "render-station: the timeline did not reach its picture\n");
        return 1;
    }
    // The held transfer's line settles once what was under way when it was held is in.
    std::wstring line;
    QElapsedTimer still;
    still.start();
    if (!RunUntil([&] {
            if (dialog.Tiles()[3].line != line) {
                line = dialog.Tiles()[3].line;
                still.restart();
            }
            return still.elapsed() > 2000;
        })) {
        return 1;
    }
    const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/station-window.png");
    WidgetOf(dialog)->grab().save(path);
    std::printf("%s\n", qPrintable(path));
    // Closing asks whether to stop the held transfer: yes, without a word.
    SetMessageBoxHandler([](const std::wstring&) { return IDYES; });
    dialog.SendMessageW(WM_CLOSE);
    return 0;
}
