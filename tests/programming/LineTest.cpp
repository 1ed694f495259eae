// The loader stays with the line: on a pseudo-terminal it paces itself to the line rate,
// the count runs at most one record ahead of what the controller has taken, and a
// controller slower than its line loses nothing, also on a busy machine.
#include "../../platform/services/text.h"
#include "../../platform/windows/debug_output.h"
#include "../../platform/windows/serial_port.h"
#include "../../programming/PortChannel.h"
#include "../../programming/TransferWorker.h"
#include "../../state/LoaderState.h"
#include "simulator/SimulatedController.h"
#include "support/BusyCores.h"
#include "support/LoaderTest.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// 9600 baud 8N1, sped up less than in other tests: a far side that wakes a few
// milliseconds late then holds back only a few bytes, as it would at the real rate.
constexpr double LineScale = 10;
constexpr double LineRate = 960 * LineScale;

// A line file of `count` records of `width` characters; `wire` gets what goes out.
std::string Records(int count, std::size_t width, std::string* wire) {
    std::string content;
    for (int i = 0; i < count; ++i) {
        std::string record = std::to_string(i);
        record.resize(width, 'x');
        content += record + "\n";
    }
    *wire = content;
    return content + ";PIC18F4550\n";
}

struct LineCase {
    const char* name;
    double drainRate; // 0: the firmware keeps up with its line
    bool busy;
};

class StaysWithTheLine : public LoaderTest, public ::testing::WithParamInterface<LineCase> {
protected:
    TempDir dir;
};

} // namespace

TEST_P(StaysWithTheLine, SendsMoreThanTheBuffersHoldExactlyWithOneRecordOfLead) {
    const LineCase& c = GetParam();
    SetLineRateScaleForTesting(LineScale);
    SimulatedController::Options options;
    options.lineBytesPerSecond = LineRate;
    // XOFF at 256 bytes, and after it the room a 512-byte buffer leaves at the real
    // rate: the line is sped up, so the time the XOFF may take to reach the loader through
    // a busy kernel (the terminal's work runs as an ordinary task) is what it would be.
    options.xoffAtBytes = 256;
    options.receiveBufferBytes = 256 + static_cast<std::size_t>(256 * LineScale);
    options.xonAtBytes = 128;
    options.drainBytesPerSecond = c.drainRate;
    SimulatedController controller(options);
    constexpr std::size_t RecordBytes = 44; // with its line feed
    std::string wire;
    const fs::path file = dir.Write("fw.hex", Records(700, RecordBytes - 1, &wire));
    ASSERT_GT(wire.size(), 25'000u);

    // Sampled at each count, when the count is furthest ahead.
    std::atomic<long> largestLead{0};
    SetDebugOutputHook([&](const std::wstring& line) {
        if (line.rfind(L"Line #: ", 0) != 0) {
            return;
        }
        const long counted = static_cast<long>(loaderState.LinesSent.load() * RecordBytes);
        const long lead = counted - static_cast<long>(controller.BytesTaken());
        largestLead = std::max(largestLead.load(), lead);
    });
    std::unique_ptr<BusyCores> busy;
    if (c.busy) {
        busy = std::make_unique<BusyCores>();
    }
    loaderState.TotalRecords = 700;
    StartTransferWorker(WidenAnsi(file.string()), controller.PortName()).thread.join();
    busy.reset();

    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Sent);
    ASSERT_TRUE(controller.WaitForBytes(wire.size(), 30s))
        << controller.Received().size() << " of " << wire.size() << " bytes arrived, "
        << controller.BytesLost() << " lost to a full buffer";
    EXPECT_EQ(controller.Received().size(), wire.size());
    EXPECT_TRUE(controller.Received() == wire);
    EXPECT_EQ(controller.BytesLost(), 0u);
    // One record, and what the terminal had not yet passed on: on a loaded machine the
    // kernel can take tens, at worst hundreds, of milliseconds to hand written bytes to
    // the far side, which the loader, seeing no queue on a pseudo-terminal, cannot know
    // of. (bench/transfer.sh measures the lead at the real rate.) A loader that counted
    // what it handed to the kernel would be some 20 KB ahead.
    const long terminalDelay = static_cast<long>(LineRate * 0.250);
    EXPECT_LE(largestLead.load(), static_cast<long>(RecordBytes) + terminalDelay);
}

INSTANTIATE_TEST_SUITE_P(Lines, StaysWithTheLine,
                         ::testing::Values(LineCase{"Idle", 0, false}, LineCase{"Busy", 0, true},
                                           LineCase{"SlowController", 600 * LineScale, false},
                                           LineCase{"SlowControllerBusy", 600 * LineScale, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaysWithTheLine, WriteReturnsOnceTheLineHasCarriedWhatCameBefore) {
    SetLineRateScaleForTesting(1); // the real 9600 baud: 96 bytes take 100 ms
    SimulatedController controller;
    PortChannel channel{controller.PortName()};
    ASSERT_TRUE(OpenControllerPort(channel));
    const std::string record(95, 'r');
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(channel.PortHandle, (record + "\n").data(), 96, &written, nullptr));
        EXPECT_EQ(written, 96u);
        // Never earlier than the line could have carried the records before this one.
        EXPECT_GE(std::chrono::steady_clock::now() - start, i * 100ms);
    }
    CloseControllerPort(channel);
    // The close waits for the last record too.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(controller.Received().size(), 5u * 96u);
}

TEST_F(StaysWithTheLine, TheWorkerStopsByTheCountItWasHandedNotALaterSubstitute) {
    SimulatedController controller;
    controller.Hold();
    const fs::path file = dir.Write("fw.hex", "A\nB\nC\nD\n");
    loaderState.TotalRecords = 2;
    StartedTransfer transfer = StartTransferWorker(WidenAnsi(file.string()), controller.PortName());
    ASSERT_TRUE(WaitUntil([&] { return controller.Opens() == 1; }));
    loaderState.TotalRecords = 1000; // as the window does for its percentage
    controller.Release();
    transfer.thread.join();
    EXPECT_EQ(loaderState.LinesSent.load(), 2u);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Sent);
    ASSERT_TRUE(controller.WaitForBytes(4, 30s));
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_EQ(controller.Received(), "A\nB\n");
}
