// The station against controllers behind 9600-baud lines (pseudo-terminals paced to
// the rate), all at once, and one alone.
// Usage: station-benchmark QVX-FLASH [CONTROLLERS [RECORDS]] [--metrics]   (default 8 and
// 600; --metrics: the station keeps its figures for Prometheus in a file, as a site runs it)
// For each run: how busy every line was (goal: 99 % or more), the whole run's time (goal
// for all at once: at most 1.05 times one alone), the processor time per minute of the
// station itself, of its transfers' processes together and of this benchmark's own
// simulated controllers, and the machine's load before and after.
#include "../simulator/ControllerBehindDeviceList.h"
#include "../simulator/SimulatedLines.h"
#include "StationBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The simulated controllers, all on one thread, read their busy lines this often: a
// hundred lines at once, each read every millisecond, would take the processors from the
// station measured.
constexpr auto ControllerReadPeriod = 20ms;

// The processor seconds a process has used itself, its children not counted.
double OwnCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) {
        return -1;
    }
    std::vector<std::string> fields;
    std::size_t at = end + 2;
    for (std::size_t next; (next = text.find(' ', at)) != std::string::npos; at = next + 1) {
        fields.push_back(text.substr(at, next - at));
    }
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    if (fields.size() < 13) {
        return -1;
    }
    return (std::stod(fields[11]) + std::stod(fields[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct RunFigures {
    double seconds;
    double leastBusy;
    bool exact;
    double stationCpu;
    double transfersCpu;
    double harnessCpu;
    // Seconds after the start: when the first line, half the lines and the last had
    // their first byte, and when the last line had its last.
    double firstBytes[3];
    double lastLastByte;
    std::string loadBefore;
    std::string loadAfter;
};

pid_t StartStation(const std::string& flash, std::vector<std::string> args) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(flash.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

RunFigures Run(const std::string& flash, std::size_t controllers, const std::string& file,
               const std::string& wire, const std::string& metrics) {
    SimulatedController::Options options = At9600();
    options.readPeriod = ControllerReadPeriod;
    SimulatedLines lines(controllers, options);
    std::vector<std::string> args{"qvx-flash", "station"};
    for (std::size_t i = 0; i < controllers; ++i) {
        const std::wstring name = lines[i].PortName();
        args.insert(args.end(), {"--port", std::string(name.begin(), name.end())});
    }
    if (!metrics.empty()) {
        args.insert(args.end(), {"--metrics", metrics});
    }
    args.push_back(file);

    RunFigures figures{};
    figures.loadBefore = Load();
    const double harnessBefore = CpuSeconds(RUSAGE_SELF);
    const double childrenBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    const pid_t pid = StartStation(flash, args);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        figures.stationCpu = std::max(figures.stationCpu, OwnCpuSeconds(pid));
        std::this_thread::sleep_for(100ms);
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const LineTimes times = TimeTheLines(lines, wire.size());
    figures.harnessCpu = CpuSeconds(RUSAGE_SELF) - harnessBefore;
    figures.transfersCpu = CpuSeconds(RUSAGE_CHILDREN) - childrenBefore - figures.stationCpu;
    figures.loadAfter = Load();

    figures.leastBusy = 1e9;
    figures.exact = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const auto since = [start](Clock::time_point at) {
        return at == Clock::time_point{} ? 0.0 : std::chrono::duration<double>(at - start).count();
    };
    std::vector<double> starts;
    for (const Clock::time_point at : times.first) {
        starts.push_back(since(at));
    }
    std::sort(starts.begin(), starts.end());
    figures.firstBytes[0] = starts.front();
    figures.firstBytes[1] = starts[starts.size() / 2];
    figures.firstBytes[2] = starts.back();
    figures.lastLastByte = since(*std::max_element(times.last.begin(), times.last.end()));
    for (std::size_t i = 0; i < controllers; ++i) {
        figures.leastBusy =
            std::min(figures.leastBusy, BusyPercent(wire.size(), times.first[i], times.last[i]));
        figures.exact = figures.exact && lines[i].Received() == wire && lines[i].BytesLost() == 0;
    }
    return figures;
}

void Print(const char* name, std::size_t controllers, const RunFigures& f) {
    const auto perMinute = [&f](double cpu) { return cpu * 60 / f.seconds; };
    std::printf("%s: %zu controller%s\n", name, controllers, controllers == 1 ? "" : "s");
    std::printf("  every one received exactly, exit 0: %s\n", f.exact ? "yes" : "NO");
    std::printf("  whole run:                          %.2f s\n", f.seconds);
    std::printf("  least busy line:                    %.1f %%\n", f.leastBusy);
    std::printf("  first byte on the first line, half the lines, the last: %.2f s, %.2f s, "
                "%.2f s\n",
                f.firstBytes[0], f.firstBytes[1], f.firstBytes[2]);
    std::printf("  last byte on the last line:         %.2f s\n", f.lastLastByte);
    std::printf("  processor time a minute, station:   %.2f s\n", perMinute(f.stationCpu));
    std::printf("    its transfers' processes:         %.2f s\n", perMinute(f.transfersCpu));
    std::printf("    the simulated controllers:        %.2f s\n", perMinute(f.harnessCpu));
    std::printf("  load before, after (1 5 15 min):    %s, %s\n", f.loadBefore.c_str(),
                f.loadAfter.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    bool withMetrics = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--metrics") {
            withMetrics = true;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) {
        std::fprintf(stderr,
                     "usage: station-benchmark QVX-FLASH [CONTROLLERS [RECORDS]] [--metrics]\n");
        return 2;
    }
    const std::size_t controllers =
        positional.size() > 1 ? std::strtoul(positional[1].c_str(), nullptr, 10) : 8;
    const std::size_t records =
        positional.size() > 2 ? std::strtoul(positional[2].c_str(), nullptr, 10) : 600;
    // Beside the firmware file, as a textfile collector's folder would hold it.
    const std::string metrics = withMetrics ? "station-benchmark.prom" : "";
    std::string wire;
    const std::string file = WriteStationFirmware("station-benchmark.hex", records, &wire);
    std::printf("%zu records (%zu bytes) a controller at 9600 baud: a busy line needs %.2f s\n",
                records, wire.size(), NeededSeconds(wire.size()));
    std::printf("figures for Prometheus: %s\n", withMetrics ? metrics.c_str() : "none");
    const RunFigures all = Run(positional[0], controllers, file, wire, metrics);
    Print("all at once", controllers, all);
    const RunFigures alone = Run(positional[0], 1, file, wire, metrics);
    Print("alone", 1, alone);
    std::printf("all at once / alone:                  %.3f (goal: 1.05 or less)\n",
                all.seconds / alone.seconds);
    std::filesystem::remove(file);
    if (withMetrics) {
        std::filesystem::remove(metrics);
    }
    return all.exact && alone.exact ? 0 : 1;
}
