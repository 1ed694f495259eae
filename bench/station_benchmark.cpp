// The station against controllers behind 9600-baud lines (pseudo-terminals paced to
// the rate), all at once, and one alone.
// Usage: station-benchmark QVX-FLASH [CONTROLLERS [RECORDS]]   (default 8 and 600)
// For each run: how busy every line was (goal: 99 % or more), the whole run's time (goal
// for all at once: at most 1.05 times one alone), the processor time per minute of the
// station itself, of its transfers' processes together and of this benchmark's own
// simulated controllers, and the machine's load before and after.
#include "../simulator/ControllerBehindDeviceList.h"
#include "../simulator/SimulatedLines.h"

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

std::string WriteFirmware(std::size_t count, std::string* wire) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "station-benchmark.hex").string();
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, ":10%04zX00214601360121470136007EFE09D2190140\n",
                      (i * 16) % 0x10000);
        out << line;
        *wire += line;
    }
    out << ";PIC18F4550\n";
    return path;
}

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

double CpuSeconds(int who) {
    rusage r{};
    ::getrusage(who, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The machine's load averages over 1, 5 and 15 minutes.
std::string Load() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen;
    loadavg >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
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

// When each line had its first byte and its last, in seconds after `start`, once what the
// station wrote has all come (a line that never had a byte keeps 0).
struct LineTimes {
    std::vector<double> first;
    std::vector<double> last;
};

LineTimes TimeTheLines(const SimulatedLines& lines, std::size_t bytes, Clock::time_point start) {
    LineTimes times{std::vector<double>(lines.Count(), 0), std::vector<double>(lines.Count(), 0)};
    const auto since = [start](Clock::time_point at) {
        return at == Clock::time_point{} ? 0.0 : std::chrono::duration<double>(at - start).count();
    };
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        // Within a read period of the station's end.
        lines[i].WaitForBytes(bytes, 2s);
        times.first[i] = since(lines[i].FirstByteAt());
        times.last[i] = since(lines[i].LatestByteAt());
    }
    return times;
}

RunFigures Run(const std::string& flash, std::size_t controllers, const std::string& file,
               const std::string& wire) {
    SimulatedController::Options options = At9600();
    options.readPeriod = ControllerReadPeriod;
    SimulatedLines lines(controllers, options);
    std::vector<std::string> args{"qvx-flash", "station"};
    for (std::size_t i = 0; i < controllers; ++i) {
        const std::wstring name = lines[i].PortName();
        args.insert(args.end(), {"--port", std::string(name.begin(), name.end())});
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
    const LineTimes times = TimeTheLines(lines, wire.size(), start);
    figures.harnessCpu = CpuSeconds(RUSAGE_SELF) - harnessBefore;
    figures.transfersCpu = CpuSeconds(RUSAGE_CHILDREN) - childrenBefore - figures.stationCpu;
    figures.loadAfter = Load();

    const double needed = static_cast<double>(wire.size() - 1) / 960.0;
    figures.leastBusy = 1e9;
    figures.exact = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::vector<double> starts = times.first;
    std::sort(starts.begin(), starts.end());
    figures.firstBytes[0] = starts.front();
    figures.firstBytes[1] = starts[starts.size() / 2];
    figures.firstBytes[2] = starts.back();
    figures.lastLastByte = *std::max_element(times.last.begin(), times.last.end());
    for (std::size_t i = 0; i < controllers; ++i) {
        const double onTheLine = times.last[i] - times.first[i];
        figures.leastBusy =
            std::min(figures.leastBusy, onTheLine > 0 ? 100.0 * needed / onTheLine : 0.0);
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: station-benchmark QVX-FLASH [CONTROLLERS [RECORDS]]\n");
        return 2;
    }
    const std::size_t controllers = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 8;
    const std::size_t records = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 600;
    std::string wire;
    const std::string file = WriteFirmware(records, &wire);
    std::printf("%zu records (%zu bytes) a controller at 9600 baud: a busy line needs %.2f s\n",
                records, wire.size(), (wire.size() - 1) / 960.0);
    const RunFigures all = Run(argv[1], controllers, file, wire);
    Print("all at once", controllers, all);
    const RunFigures alone = Run(argv[1], 1, file, wire);
    Print("alone", 1, alone);
    std::printf("all at once / alone:                  %.3f (goal: 1.05 or less)\n",
                all.seconds / alone.seconds);
    std::filesystem::remove(file);
    return all.exact && alone.exact ? 0 : 1;
}
