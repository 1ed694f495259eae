// The production line's window (Qt, offscreen) over a real station, with controllers
// behind 9600-baud lines (pseudo-terminals paced to the rate) plugged in all at once.
// Usage: station-window-benchmark QVX-FLASH [CONTROLLERS [RECORDS]]   (default 8 and 600)
// Reports how busy every line was while its transfer ran (goal: 99 % or more), the
// processor time of the window's process itself, its transfers' processes not counted
// (goal: at most 2 % of one core), and how late the window's event loop ran a timer due
// every 10 ms (goal: 99th percentile at most 50 ms).
// The simulated controllers run in a process of their own, so that their work is not
// counted as the window's.
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../platform/windows/linux/simulated_usb_devices.h"
#include "../platform/windows/message_box.h"
#include "../simulator/ControllerBehindDeviceList.h"
#include "../simulator/UsbControllerRecord.h"
#include "../station_app/CStationDlg.h"
#include "../station_app/StationCommandLine.h"
#include "../station_app/StationResources.h"
#include "StationBench.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The simulated controllers, all on one thread, read their busy lines this often (as in
// the terminal station's benchmark).
constexpr auto ControllerReadPeriod = 20ms;
constexpr auto ProbeInterval = 10ms;
// The window's start, fonts and first paints and the forks of every transfer, is apart
// from what it costs while the transfers run.
constexpr auto StartSeconds = 2s;

// One line's figures, as the controllers' process tells them.
struct LineReport {
    long long firstNs = 0; // steady clock, shared by both processes
    long long lastNs = 0;
    int exact = 0;
};

struct LinesProcess {
    pid_t pid = -1;
    FILE* toLines = nullptr;
    FILE* fromLines = nullptr;
    std::vector<std::string> ports;
};

// Forks the controllers' process before this one has any thread: it makes the lines,
// tells their port names, and once told the window has finished, waits for the last
// bytes and tells when each line had its first and last, and whether it got `wire`.
LinesProcess StartLines(std::size_t count, const std::string& wire) {
    int down[2];
    int up[2];
    if (pipe(down) != 0 || pipe(up) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(down[1]);
        close(up[0]);
        FILE* in = fdopen(down[0], "r");
        FILE* out = fdopen(up[1], "w");
        SimulatedController::Options options = At9600();
        options.readPeriod = ControllerReadPeriod;
        SimulatedLines lines(count, options);
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            std::fprintf(out, "%s\n", NarrowForLocale(lines[i].PortName()).c_str());
        }
        std::fflush(out);
        char go[16];
        if (std::fgets(go, sizeof go, in) == nullptr) {
            _exit(1);
        }
        const LineTimes times = TimeTheLines(lines, wire.size());
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            const auto ns = [](Clock::time_point at) {
                return static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch())
                        .count());
            };
            std::fprintf(out, "%lld %lld %d\n", ns(times.first[i]), ns(times.last[i]),
                         lines[i].Received() == wire && lines[i].BytesLost() == 0 ? 1 : 0);
        }
        std::fflush(out);
        _exit(0);
    }
    close(down[0]);
    close(up[1]);
    LinesProcess process{pid, fdopen(down[1], "w"), fdopen(up[0], "r"), {}};
    for (std::size_t i = 0; i < count; ++i) {
        char port[256];
        if (std::fgets(port, sizeof port, process.fromLines) == nullptr) {
            std::fprintf(stderr, "the simulated controllers did not start\n");
            std::exit(1);
        }
        process.ports.emplace_back(port, std::strcspn(port, "\n"));
    }
    return process;
}

std::vector<LineReport> FinishLines(LinesProcess& process) {
    std::fprintf(process.toLines, "go\n");
    std::fflush(process.toLines);
    std::vector<LineReport> reports(process.ports.size());
    for (LineReport& report : reports) {
        if (std::fscanf(process.fromLines, "%lld %lld %d", &report.firstNs, &report.lastNs,
                        &report.exact) != 3) {
            std::fprintf(stderr, "the simulated controllers did not report\n");
        }
    }
    int status = 0;
    waitpid(process.pid, &status, 0);
    return reports;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

struct RunFigures {
    double seconds = 0;
    double cpu = 0;
    // The processor time until the first wake after StartSeconds, and when that was.
    double startCpu = -1;
    double startSeconds = 0;
    std::size_t passed = 0;
    std::vector<LineReport> lines;
    std::vector<double> lateMs;
    double latestAt = 0; // seconds after the window's start when the latest one ran
    std::string loadBefore;
    std::string loadAfter;
};

// One run of the window until the station has programmed every controller of `lines`,
// with the probe or without it: a timer due every 10 ms wakes the event loop a hundred
// times a second, which the window alone would not, so its processor time is measured in
// the run without it.
RunFigures Run(LinesProcess& lines, const std::wstring& program, const std::string& file,
               bool probing) {
    std::vector<UsbDeviceRecord> devices;
    for (std::size_t i = 0; i < lines.ports.size(); ++i) {
        devices.push_back(UsbPortRecord(WidenAnsi(lines.ports[i]), L"QVX-" + std::to_wstring(i + 1),
                                        L"1-1." + std::to_wstring(i + 1)));
    }
    UseUsbDeviceSource(std::make_shared<SimulatedUsbDevices>(devices));
    const StationCommandLine commandLine =
        ReadStationCommandLine({"qvx-station", file, "--count", std::to_string(devices.size())});

    RunFigures figures;
    figures.loadBefore = Load();
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    CStationDlg window(StationWindowSetup{commandLine.options, program});
    window.CreateModeless();

    // The probe, each armed when the last ran, late by however long the event loop was
    // busy with something else.
    Clock::time_point due;
    double latest = 0;
    QTimer probe;
    probe.setSingleShot(true);
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        figures.lateMs.push_back(std::chrono::duration<double, std::milli>(now - due).count());
        if (figures.lateMs.back() >= latest) {
            latest = figures.lateMs.back();
            figures.latestAt = std::chrono::duration<double>(now - start).count();
        }
        due = now + ProbeInterval;
        probe.start(ProbeInterval);
    });
    if (probing) {
        due = Clock::now() + ProbeInterval;
        probe.start(ProbeInterval);
    }
    // Running turns false in a step, which an event runs: the loop wakes no more often
    // than the window's own events wake it.
    while (window.Running()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (figures.startCpu < 0 && Clock::now() - start >= StartSeconds) {
            figures.startCpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
            figures.startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    probe.stop();
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    figures.loadAfter = Load();
    for (const Tile& tile : window.Tiles()) {
        figures.passed += tile.state == TileState::Passed ? 1 : 0;
    }
    figures.lines = FinishLines(lines);
    return figures;
}

// Prints the run's figures; false unless every tile passed and every line received the
// file exactly.
bool Print(const char* name, const RunFigures& f, std::size_t bytes) {
    std::printf("%s\n", name);
    bool exact = f.passed == f.lines.size();
    std::printf("  tiles passed:                 %zu of %zu\n", f.passed, f.lines.size());
    double leastBusy = 1e9;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        const LineReport& line = f.lines[i];
        const auto at = [](long long ns) {
            return Clock::time_point(std::chrono::nanoseconds(ns));
        };
        const double busy = BusyPercent(bytes, at(line.firstNs), at(line.lastNs));
        std::printf(
            "  line %zu busy:                  %.1f %% (%.2f s from first byte to last%s)\n", i + 1,
            busy, static_cast<double>(line.lastNs - line.firstNs) / 1e9,
            line.exact ? "" : ", NOT received exactly");
        leastBusy = std::min(leastBusy, busy);
        exact = exact && line.exact;
    }
    std::printf("  least busy line:              %.1f %% (goal: 99 %% or more)\n", leastBusy);
    std::printf("  whole run:                    %.2f s\n", f.seconds);
    std::printf("  window process's own CPU:     %.3f s, %.2f %% of one core\n", f.cpu,
                100.0 * f.cpu / f.seconds);
    if (f.startCpu >= 0) {
        const double after = f.seconds - f.startSeconds;
        std::printf("    its first %.2f s:           %.3f s\n", f.startSeconds, f.startCpu);
        std::printf("    after them:                 %.3f s, %.2f %% of one core\n",
                    f.cpu - f.startCpu, 100.0 * (f.cpu - f.startCpu) / after);
    }
    if (!f.lateMs.empty()) {
        std::printf(
            "  timer due every 10 ms, late:  p50 %.1f ms, p99 %.1f ms, max %.1f ms (at %.2f s) "
            "over %zu (goal: p99 50 ms or less)\n",
            Percentile(f.lateMs, 0.5), Percentile(f.lateMs, 0.99),
            *std::max_element(f.lateMs.begin(), f.lateMs.end()), f.latestAt, f.lateMs.size());
    }
    std::printf("  load before, after (1 5 15 min): %s, %s\n", f.loadBefore.c_str(),
                f.loadAfter.c_str());
    return exact;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: station-window-benchmark QVX-FLASH [CONTROLLERS [RECORDS]]\n");
        return 2;
    }
    const std::size_t controllers = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 8;
    const std::size_t records = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 600;
    std::string wire;
    const std::string file = WriteStationFirmware("station-window-benchmark.hex", records, &wire);
    // Both runs' controllers before this process has a thread to lose in a fork.
    LinesProcess alone = StartLines(controllers, wire);
    LinesProcess probed = StartLines(controllers, wire);

    AfxPrepareProcess();
    QApplication qt(argc, argv);
    // No registry key: the user's slot names and sound switch are neither read nor
    // changed; every sound plays, as by default.
    CWinApp app;
    AfxSetResourceModule(&StationResources());
    SetMessageBoxHandler([](const std::wstring& text) {
        std::fprintf(stderr, "message: %s\n", NarrowForLocale(text).c_str());
        return IDOK;
    });
    SetDebugOutputHook([](const std::wstring& text) {
        std::fprintf(stderr, "debug output: %s", NarrowForLocale(text).c_str());
    });

    std::printf("%zu controllers, %zu records (%zu bytes) each at 9600 baud: a busy line needs "
                "%.2f s; the window on Qt's %s platform\n",
                controllers, records, wire.size(), NeededSeconds(wire.size()),
                QGuiApplication::platformName().toStdString().c_str());
    const RunFigures quiet = Run(alone, WidenAnsi(argv[1]), file, false);
    bool exact = Print("the window alone (processor time goal: 2 % of one core or less)", quiet,
                       wire.size());
    const RunFigures timed = Run(probed, WidenAnsi(argv[1]), file, true);
    exact = Print("with a timer due every 10 ms in its event loop", timed, wire.size()) && exact;
    std::filesystem::remove(file);
    return exact ? 0 : 1;
}
