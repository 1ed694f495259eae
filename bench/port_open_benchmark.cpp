// What refusing a port held elsewhere costs: the time of one open and close of a
// pseudo-terminal with the exclusive-mode and /proc/*/fd look-ups, and of the /proc walk
// alone, with the number of processes and descriptors it looked at.
#include "../platform/windows/linux/port_holders.h"
#include "../platform/windows/serial_port.h"
#include "../simulator/SimulatedController.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/sysmacros.h>

namespace {

double MillisecondsEach(int count, auto&& action) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        action();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count() / count;
}

} // namespace

int main() {
    SimulatedController controller;
    const std::wstring name = L"\\\\.\\" + controller.PortName();
    bool failed = false;
    const double open = MillisecondsEach(100, [&] {
        HANDLE port = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        failed = failed || port == INVALID_HANDLE_VALUE;
        CloseHandle(port);
    });
    // A device that no process has open: the walk looks at every descriptor.
    struct stat nowhere {};
    nowhere.st_mode = S_IFCHR;
    nowhere.st_rdev = makedev(4095, 4095);
    const double walk = MillisecondsEach(100, [&] { serial::FindOtherHolder(nowhere); });

    int processes = 0;
    int descriptors = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        ++processes;
        std::error_code unreadable;
        for (std::filesystem::directory_iterator fd(entry.path() / "fd", unreadable), end;
             !unreadable && fd != end; fd.increment(unreadable)) {
            ++descriptors;
        }
    }
    std::printf("open and close of a pseudo-terminal: %.2f ms\n", open);
    std::printf("/proc walk alone: %.2f ms over %d processes, %d descriptors\n", walk, processes,
                descriptors);
    return failed ? 1 : 0;
}
