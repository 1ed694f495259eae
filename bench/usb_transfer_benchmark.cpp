// Transfers through the real cdc_acm driver, run inside the virtual machine of
// scripts/usb-vm.sh: the loader writes to a gadget's ttyACM port and the simulated
// controller reads the gadget's side of the same link, its ttyGS port.
//   rate RECORDS LINK...: records a second with controllers that read at once, each LINK
//                         being a pair such as ttyACM0:ttyGS0. With one link: the loader
//                         (TransferWorker, one record in flight), qvx-flash send, and a
//                         plain loop of write calls of the same records. With several, all
//                         links at once: a qvx-flash send for each, and a plain write loop
//                         for each.
//   lead RECORDS BAUD:    with the controller on ttyGS0 reading at BAUD (slower than the
//                         loader), the largest lead of the loader's count over the bytes
//                         the controller has read, in bytes and records.
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../programming/TransferWorker.h"
#include "../simulator/SimulatedController.h"
#include "../state/LoaderState.h"
#include "TransferSetup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Link {
    std::string loaderPort;       // ttyACM0
    std::string controllerDevice; // /dev/ttyGS0
};

// One controller reading at once on each link's gadget side.
std::vector<std::unique_ptr<SimulatedController>> StartControllers(const std::vector<Link>& links) {
    std::vector<std::unique_ptr<SimulatedController>> controllers;
    for (const Link& link : links) {
        SimulatedController::Options options;
        options.device = link.controllerDevice;
        controllers.push_back(std::make_unique<SimulatedController>(options));
    }
    return controllers;
}

// Seconds that `send` takes for every link at once, each on a thread of its own; a
// negative figure when any of them failed.
template <typename Send> double AllAtOnce(const std::vector<Link>& links, Send send) {
    const auto controllers = StartControllers(links);
    std::vector<char> succeeded(links.size(), 0);
    std::vector<std::thread> senders;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < links.size(); ++i) {
        senders.emplace_back([&, i] { succeeded[i] = send(links[i], *controllers[i]); });
    }
    for (std::thread& t : senders) {
        t.join();
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (succeeded[i] == 0) {
            std::printf("  %s to %s failed\n", links[i].loaderPort.c_str(),
                        links[i].controllerDevice.c_str());
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return std::count(succeeded.begin(), succeeded.end(), 0) == 0 ? seconds : -1;
}

// Runs `qvx-flash --quiet send`, built beside this program, and waits for its end.
bool SendWithQvxFlash(const std::string& path, const std::string& port) {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qvx-flash").string();
    std::vector<std::string> args = {program, "--quiet", "send", "--port", port, path};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrintRate(const char* what, std::size_t records, double seconds) {
    if (seconds < 0) {
        std::printf("  %-24s failed\n", what);
    } else {
        std::printf("  %-24s %.0f records/s\n", what, static_cast<double>(records) / seconds);
    }
}

int Rate(std::size_t count, const std::vector<Link>& links) {
    const auto records = bench::MakeRecords(count);
    const std::string path = bench::WriteLineFile(records, "usb-transfer-benchmark.hex");
    const std::size_t wireBytes = count * bench::RecordBytes;
    const std::size_t allRecords = count * links.size();

    const auto withQvxFlash = [&](const Link& link, const SimulatedController& controller) {
        return SendWithQvxFlash(path, link.loaderPort) && controller.WaitForBytes(wireBytes, 60s);
    };
    const auto withPlainWrites = [&](const Link& link, const SimulatedController& controller) {
        return bench::SendWithPlainWrites("/dev/" + link.loaderPort, records, controller);
    };

    if (links.size() == 1) {
        std::printf("1 gadget, %zu records of %zu bytes through %s:\n", count, bench::RecordBytes,
                    links[0].loaderPort.c_str());
        const double worker = AllAtOnce(links, [&](const Link& link, const SimulatedController& c) {
            return bench::SendWithWorker(path, WidenAnsi(link.loaderPort), count, c);
        });
        PrintRate("loader (TransferWorker):", allRecords, worker);
    } else {
        std::printf("%zu gadgets at once, %zu records of %zu bytes each:\n", links.size(), count,
                    bench::RecordBytes);
    }
    const double sent = AllAtOnce(links, withQvxFlash);
    const double plain = AllAtOnce(links, withPlainWrites);
    PrintRate("qvx-flash send:", allRecords, sent);
    PrintRate("plain write loop:", allRecords, plain);
    return sent < 0 || plain < 0 ? 1 : 0;
}

int Lead(std::size_t count, unsigned baud) {
    const auto records = bench::MakeRecords(count);
    const std::string path = bench::WriteLineFile(records, "usb-transfer-benchmark.hex");

    SimulatedController::Options options;
    options.device = "/dev/ttyGS0";
    options.lineBytesPerSecond = baud / 10.0; // 8N1: ten bits a byte
    SimulatedController controller(options);
    loaderState.TotalRecords = static_cast<std::uint32_t>(count);
    std::thread worker = StartTransferWorker(WidenAnsi(path), L"ttyACM0").thread;
    long largest = 0;
    while (loaderState.TransferActive.load()) {
        // The count read between two readings of the controller: a sample for which this
        // thread was held up long enough for the controller to move on is passed over,
        // since it would overstate the lead.
        const long readBefore = static_cast<long>(controller.BytesTaken());
        const long counted = static_cast<long>(loaderState.LinesSent.load() * bench::RecordBytes);
        const long readAfter = static_cast<long>(controller.BytesTaken());
        if (readAfter - readBefore <= static_cast<long>(bench::RecordBytes)) {
            largest = std::max(largest, counted - readBefore);
        }
        std::this_thread::sleep_for(1ms);
    }
    worker.join();
    const bool arrived = controller.WaitForBytes(count * bench::RecordBytes, 60s);
    const bool sent = loaderState.LastOutcome.load() == TransferOutcome::Sent;
    std::printf("lead at %u baud over %zu records: at most %ld bytes (%.1f records)\n", baud, count,
                largest, static_cast<double>(largest) / bench::RecordBytes);
    return sent && arrived ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    UseUserLocale();
    SetDebugOutputHook([](const std::wstring&) {}); // the per-record trace is not measured here
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (mode == "rate" && count > 0 && argc > 3) {
        std::vector<Link> links;
        for (int i = 3; i < argc; ++i) {
            const std::string pair = argv[i];
            const std::size_t colon = pair.find(':');
            if (colon == std::string::npos) {
                links.clear();
                break;
            }
            links.push_back({pair.substr(0, colon), "/dev/" + pair.substr(colon + 1)});
        }
        if (!links.empty()) {
            return Rate(count, links);
        }
    }
    const unsigned baud = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 0;
    if (mode == "lead" && count > 0 && baud > 0) {
        return Lead(count, baud);
    }
    std::fprintf(stderr, "usage: usb-transfer-benchmark rate RECORDS ttyACMn:ttyGSn... | "
                         "lead RECORDS BAUD\n");
    return 2;
}
