// The station against controllers behind 9600-baud lines (pseudo-terminals paced to
// the rate), all at once, and one alone.
// Usage: station-benchmark QVX-FLASH [CONTROLLERS [RECORDS]]   (default 8 and 600)
// For each run: how busy every line was (goal: 99 % or more), the whole run's time (goal
// for all at once: at most 1.05 times one alone), and the processor time per minute of
// the station itself and of the station with its transfers.
#include "../simulator/SimulatedController.h"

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

struct RunFigures {
    double seconds;
    double leastBusy;
    bool exact;
    double stationCpu;
    double allCpu;
};

RunFigures Run(const std::string& flash, std::size_t controllers, const std::string& file,
               const std::string& wire) {
    SimulatedController::Options options;
    options.lineBytesPerSecond = 960;
    options.receiveBufferBytes = 512;
    std::vector<std::unique_ptr<SimulatedController>> lines;
    std::vector<std::string> args{"qvx-flash", "station"};
    for (std::size_t i = 0; i < controllers; ++i) {
        lines.push_back(std::make_unique<SimulatedController>(options));
        const std::wstring name = lines.back()->PortName();
        args.insert(args.end(), {"--port", std::string(name.begin(), name.end())});
    }
    args.push_back(file);

    // Each line's time from its first byte to its last.
    std::vector<double> onTheLine(controllers, 0);
    std::vector<std::thread> watchers;
    for (std::size_t i = 0; i < controllers; ++i) {
        watchers.emplace_back([&, i] {
            lines[i]->WaitForBytes(1, 120s);
            const auto first = Clock::now();
            lines[i]->WaitForBytes(wire.size(), 600s);
            onTheLine[i] = std::chrono::duration<double>(Clock::now() - first).count();
        });
    }
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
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
    double stationCpu = 0;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        stationCpu = std::max(stationCpu, OwnCpuSeconds(pid));
        std::this_thread::sleep_for(100ms);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    for (std::thread& t : watchers) {
        t.join();
    }
    const auto cpu = [](const rusage& r) {
        return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
               r.ru_stime.tv_usec / 1e6;
    };
    const double needed = static_cast<double>(wire.size() - 1) / 960.0;
    RunFigures figures{seconds, 1e9, WIFEXITED(status) && WEXITSTATUS(status) == 0, stationCpu,
                       cpu(after) - cpu(before)};
    for (std::size_t i = 0; i < controllers; ++i) {
        figures.leastBusy = std::min(figures.leastBusy, 100.0 * needed / onTheLine[i]);
        figures.exact = figures.exact && lines[i]->Received() == wire && lines[i]->BytesLost() == 0;
    }
    return figures;
}

void Print(const char* name, std::size_t controllers, const RunFigures& f) {
    std::printf("%s: %zu controller%s\n", name, controllers, controllers == 1 ? "" : "s");
    std::printf("  every one received exactly, exit 0: %s\n", f.exact ? "yes" : "NO");
    std::printf("  whole run:                          %.2f s\n", f.seconds);
    std::printf("  least busy line:                    %.1f %%\n", f.leastBusy);
    std::printf("  station's own processor time:       %.2f s a minute\n",
                f.stationCpu * 60 / f.seconds);
    std::printf("  with its transfers' processes:      %.2f s a minute\n",
                f.allCpu * 60 / f.seconds);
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
