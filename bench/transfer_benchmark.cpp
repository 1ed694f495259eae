// Two measurements of the transfer through a pseudo-terminal:
//   throughput N: records a second that the worker sends to a controller that reads at
//                 once, beside a plain loop that writes the same records with one write each;
//   link N:       N records to a controller behind a 9600-baud line, with the machine
//                 idle and then with both cores busy: the share of the time the line is
//                 busy (goal: 99 % or more) and the largest lead of the count over the
//                 bytes the controller has taken (goal: one record at most);
//   release N:    N transfers held by their controller's XOFF and given up, as after a
//                 stall, with the machine idle and then with both cores busy: how long
//                 each worker takes to let go of the port (goal: within a second).
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../platform/windows/serial_port.h"
#include "../programming/TransferWorker.h"
#include "../simulator/ControllerBehindDeviceList.h"
#include "../state/LoaderState.h"
#include "../tests/support/BusyCores.h"
#include "TransferSetup.h"
#include "support/IntelHex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

int Throughput(std::size_t count) {
    const auto records = bench::MakeRecords(count);
    const std::string path = bench::WriteLineFile(records, "transfer-benchmark.hex");

    SimulatedController forWorker;
    const auto workerStart = Clock::now();
    if (!bench::SendWithWorker(path, forWorker.PortName(), count, forWorker)) {
        std::fprintf(stderr, "transfer-benchmark: the worker's transfer failed\n");
        return 1;
    }
    const double worker = std::chrono::duration<double>(Clock::now() - workerStart).count();

    SimulatedController forLoop;
    const auto loopStart = Clock::now();
    if (!bench::SendWithPlainWrites(forLoop.DevicePath(), records, forLoop)) {
        std::fprintf(stderr, "transfer-benchmark: the plain write loop failed\n");
        return 1;
    }
    const double loop = std::chrono::duration<double>(Clock::now() - loopStart).count();

    std::printf("records:                 %zu (%zu bytes)\n", count, count * bench::RecordBytes);
    std::printf("loader (TransferWorker): %.0f records/s\n", count / worker);
    std::printf("plain write loop:        %.0f records/s\n", count / loop);
    std::printf("loader time / loop time: %.2f\n", worker / loop);
    return 0;
}

// Sends `count` records to a controller behind a 9600-baud line and reports how busy the
// line was and how far the count ran ahead of what the controller had taken.
int Link(std::size_t count, bool busy) {
    const auto records = bench::MakeRecords(count);
    const std::string wire = bench::WireBytes(records);
    const std::string path = bench::WriteLineFile(records, "transfer-benchmark.hex");
    SimulatedController controller(At9600());

    // The lead, sampled each time a record is counted: the bytes of the records counted
    // less the bytes the controller has taken off the line.
    std::atomic<long> largestLead{0};
    std::size_t countedBytes = 0;
    std::size_t countedRecords = 0;
    SetDebugOutputHook([&](const std::wstring&) {
        // The file's records, then its shorter end record.
        countedBytes +=
            countedRecords++ < records.size() ? bench::RecordBytes : IntelHexEndRecord().size() + 1;
        const long lead =
            static_cast<long>(countedBytes) - static_cast<long>(controller.BytesTaken());
        largestLead = std::max(largestLead.load(), lead);
    });
    std::unique_ptr<BusyCores> otherWork;
    if (busy) {
        otherWork = std::make_unique<BusyCores>();
    }
    loaderState.TotalRecords = static_cast<std::uint32_t>(records.size() + 1);
    std::thread worker = StartTransferWorker(WidenAnsi(path), controller.PortName()).thread;
    controller.WaitForBytes(1, 60s);
    const auto first = Clock::now();
    const bool all = controller.WaitForBytes(wire.size(), 600s);
    const double onTheLink = std::chrono::duration<double>(Clock::now() - first).count();
    worker.join();
    otherWork.reset();
    SetDebugOutputHook([](const std::wstring&) {});
    const double needed = static_cast<double>(wire.size() - 1) / 960.0;
    std::printf("%s machine, %zu records (%zu bytes) at 9600 baud\n", busy ? "busy" : "idle", count,
                wire.size());
    std::printf("  received exactly:      %s, %zu bytes lost\n",
                all && controller.Received() == wire ? "yes" : "NO", controller.BytesLost());
    std::printf("  time on the line:      %.2f s (a busy line needs %.2f s)\n", onTheLink, needed);
    std::printf("  line busy:             %.1f %%\n", 100.0 * needed / onTheLink);
    std::printf("  largest lead:          %ld bytes (one record is %zu bytes)\n",
                largestLead.load(), bench::RecordBytes);
    return 0;
}

// Gives up `rounds` transfers that their controller holds with XOFF, each once its worker
// has opened the port and been held a while, and reports how long after the give-up the
// port was closed: the time a user waits before the port can be used again.
int Release(std::size_t rounds, bool busy) {
    const auto records = bench::MakeRecords(3000);
    const std::string path = bench::WriteLineFile(records, "transfer-benchmark.hex");
    std::unique_ptr<BusyCores> otherWork;
    if (busy) {
        otherWork = std::make_unique<BusyCores>();
    }
    std::vector<double> waits;
    for (std::size_t round = 0; round < rounds; ++round) {
        SimulatedController controller;
        controller.Hold(); // before the loader opens the port: not one record goes out
        loaderState.TotalRecords = static_cast<std::uint32_t>(records.size());
        StartedTransfer transfer = StartTransferWorker(WidenAnsi(path), controller.PortName());
        while (controller.Opens() == 0) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(300ms); // held in its first write
        const auto givenUp = Clock::now();
        GiveUpTransfer(transfer.number);
        while (controller.Closes() == 0) {
            std::this_thread::sleep_for(1ms);
        }
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - givenUp).count());
        transfer.thread.join();
    }
    otherWork.reset();
    std::sort(waits.begin(), waits.end());
    std::printf("%s machine, %zu transfers given up while held by XOFF\n", busy ? "busy" : "idle",
                rounds);
    std::printf(
        "  port closed after the give-up: median %.0f ms, largest %.0f ms (goal: 1000 ms)\n",
        waits[waits.size() / 2], waits.back());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    UseUserLocale();
    // Records a second measure the loader's own work: the line is paced far above its
    // baud rate here. The link measurement runs at the real rate.
    if (argc > 1 && std::string(argv[1]) == "throughput") {
        SetLineRateScaleForTesting(1e6);
    }
    SetDebugOutputHook([](const std::wstring&) {}); // the per-record trace is not measured here
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::size_t amount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (mode == "throughput" && amount > 0) {
        return Throughput(amount);
    }
    if (mode == "link" && amount > 0) {
        return Link(amount, false) != 0 || Link(amount, true) != 0;
    }
    if (mode == "release" && amount > 0) {
        return Release(amount, false) != 0 || Release(amount, true) != 0;
    }
    std::fprintf(stderr,
                 "usage: transfer-benchmark throughput RECORDS | link RECORDS | release ROUNDS\n");
    return 2;
}
