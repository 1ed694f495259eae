// Transfers through the real cdc_acm driver, run inside the virtual machine of
// scripts/usb-vm.sh: the loader writes to /dev/ttyACM0 and the simulated controller
// reads the gadget's side of the same link, /dev/ttyGS0.
//   rate RECORDS:        records a second from the loader (TransferWorker, one record in
//                        flight) and from a plain loop of write calls of the same records
//                        on the same ttyACM0, with a controller that reads at once;
//   lead RECORDS BAUD:   with the controller reading at BAUD (slower than the loader), the
//                        largest lead of the loader's count over the bytes the controller
//                        has read, in bytes and records.
#include "../app/LoaderState.h"
#include "../platform/debug_output.h"
#include "../platform/text.h"
#include "../programming/TransferWorker.h"
#include "../simulator/SimulatedController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const char* const LoaderPort = "ttyACM0";
const char* const ControllerDevice = "/dev/ttyGS0";

// Records of one length, so that a count of records is a count of bytes.
constexpr std::size_t RecordBytes = 44; // 43 characters and the line feed

std::vector<std::string> MakeRecords(std::size_t count) {
    std::vector<std::string> records;
    for (std::size_t i = 0; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, ":10%04zX00214601360121470136007EFE09D2190140\n",
                      (i * 16) % 0x10000);
        records.emplace_back(line);
    }
    return records;
}

std::string WriteLineFile(const std::vector<std::string>& records) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "usb-transfer-benchmark.hex").string();
    std::ofstream out(path, std::ios::binary);
    for (const std::string& r : records) {
        out << r;
    }
    out << ";PIC18F4550\n";
    return path;
}

std::thread StartWorker(const std::string& path, std::size_t records) {
    loaderState.TotalRecords = static_cast<std::uint32_t>(records);
    return StartTransferWorker(WidenAnsi(path), WidenAnsi(LoaderPort)).thread;
}

bool Sent() {
    return loaderState.LastOutcome.load() == TransferOutcome::Sent;
}

int Rate(std::size_t count) {
    const auto records = MakeRecords(count);
    const std::string path = WriteLineFile(records);
    const std::size_t wireBytes = count * RecordBytes;

    double loader = 0;
    {
        SimulatedController::Options options;
        options.device = ControllerDevice;
        SimulatedController controller(options);
        const auto start = Clock::now();
        StartWorker(path, count).join();
        if (!Sent() || !controller.WaitForBytes(wireBytes, 60s)) {
            std::fprintf(stderr, "usb-transfer-benchmark: the loader's transfer failed\n");
            return 1;
        }
        loader = std::chrono::duration<double>(Clock::now() - start).count();
    }

    double loop = 0;
    {
        SimulatedController::Options options;
        options.device = ControllerDevice;
        SimulatedController controller(options);
        const std::string device = std::string("/dev/") + LoaderPort;
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
        const auto start = Clock::now();
        for (const std::string& r : records) {
            if (::write(fd, r.data(), r.size()) != static_cast<ssize_t>(r.size())) {
                std::fprintf(stderr, "usb-transfer-benchmark: a plain write failed\n");
                return 1;
            }
        }
        const bool arrived = controller.WaitForBytes(wireBytes, 60s);
        loop = std::chrono::duration<double>(Clock::now() - start).count();
        ::close(fd);
        if (!arrived) {
            std::fprintf(stderr, "usb-transfer-benchmark: the plain loop's bytes did not arrive\n");
            return 1;
        }
    }

    std::printf("records:                 %zu of %zu bytes through ttyACM0\n", count, RecordBytes);
    std::printf("loader (TransferWorker): %.0f records/s\n", count / loader);
    std::printf("plain write loop:        %.0f records/s\n", count / loop);
    return 0;
}

int Lead(std::size_t count, unsigned baud) {
    const auto records = MakeRecords(count);
    const std::string path = WriteLineFile(records);

    SimulatedController::Options options;
    options.device = ControllerDevice;
    options.lineBytesPerSecond = baud / 10.0; // 8N1: ten bits a byte
    SimulatedController controller(options);
    std::thread worker = StartWorker(path, count);
    long largest = 0;
    while (loaderState.TransferActive.load()) {
        // The count read between two readings of the controller: a sample for which this
        // thread was held up long enough for the controller to move on is passed over,
        // since it would overstate the lead.
        const long readBefore = static_cast<long>(controller.BytesTaken());
        const long counted = static_cast<long>(loaderState.LinesSent.load() * RecordBytes);
        const long readAfter = static_cast<long>(controller.BytesTaken());
        if (readAfter - readBefore <= static_cast<long>(RecordBytes)) {
            largest = std::max(largest, counted - readBefore);
        }
        std::this_thread::sleep_for(1ms);
    }
    worker.join();
    const bool arrived = controller.WaitForBytes(count * RecordBytes, 60s);
    std::printf("lead at %u baud over %zu records: at most %ld bytes (%.1f records)\n", baud, count,
                largest, static_cast<double>(largest) / RecordBytes);
    return Sent() && arrived ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    UseUserLocale();
    SetDebugOutputHook([](const std::wstring&) {}); // the per-record trace is not measured here
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (mode == "rate" && count > 0) {
        return Rate(count);
    }
    const unsigned baud = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 0;
    if (mode == "lead" && count > 0 && baud > 0) {
        return Lead(count, baud);
    }
    std::fprintf(stderr, "usage: usb-transfer-benchmark rate RECORDS | lead RECORDS BAUD\n");
    return 2;
}
