#include "../../programming/TransferMonitor.h"
#include "../../platform/services/stall_clock.h"
#include "../../platform/services/text.h"
#include "../../programming/TransferWorker.h"
#include "simulator/SimulatedController.h"
#include "support/LoaderTest.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::string Records(int count) {
    std::string content;
    for (int i = 0; i < count; ++i) {
        content += "RECORD" + std::to_string(i) + "\n";
    }
    return content;
}

// A pseudo-terminal whose far side reads nothing until it is told to: the loader fills
// the terminal's buffer and then waits, its transfer running, for as long as a test needs.
class UnreadLine {
public:
    UnreadLine() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
        name = std::string(::ptsname(master)).substr(std::string("/dev/").size());
    }
    ~UnreadLine() {
        if (reader.joinable()) {
            reader.join(); // ends once the loader has closed the port
        }
        ::close(master);
    }
    UnreadLine(const UnreadLine&) = delete;
    UnreadLine& operator=(const UnreadLine&) = delete;

    std::wstring PortName() const { return WidenAnsi(name); }
    // From now on takes everything, until the loader closes the port.
    void StartReading() {
        if (reader.joinable()) {
            return;
        }
        reader = std::thread([this] {
            char bytes[4096];
            while (::read(master, bytes, sizeof bytes) > 0) {
            }
        });
    }

private:
    int master = -1;
    std::string name;
    std::thread reader;
};

class Monitor : public LoaderTest {
protected:
    StartedTransfer Start(const std::string& content, std::uint32_t total, SimulatedController& c) {
        loaderState.TotalRecords = total;
        return StartTransferWorker(WidenAnsi(dir.Write("fw.hex", content).string()), c.PortName());
    }
    TempDir dir;
};

} // namespace

TEST_F(Monitor, EndsAsTheWorkerEndsOrGivesTheTransferUp) {
    enum class Far { Takes, HoldsForGood };
    struct Case {
        const char* name;
        Far far;
        bool stopAfterTwoPolls;
        WatchEnd end;
        TransferOutcome outcome;
    };
    for (const Case& c :
         {Case{"worker ends", Far::Takes, false, WatchEnd::Ended, TransferOutcome::Sent},
          Case{"stall", Far::HoldsForGood, false, WatchEnd::Stalled, TransferOutcome::Failed},
          Case{"stop", Far::HoldsForGood, true, WatchEnd::Stopped, TransferOutcome::Failed}}) {
        SCOPED_TRACE(c.name);
        // Twenty stall seconds a real second: a poll outlasts the stall limit, so only
        // a transfer that is meant to stall may have it.
        if (c.end == WatchEnd::Stalled) {
            UseFastStallClock();
        } else {
            SetStallClockForTesting(nullptr);
        }
        SimulatedController controller;
        if (c.far == Far::HoldsForGood) {
            controller.Hold(); // before the loader opens the port: not one record goes out
        }
        StartedTransfer transfer = Start(Records(60), 60, controller);
        int polls = 0;
        std::uint32_t lastPolled = 0;
        TransferWatch watch;
        watch.onPoll = [&](std::uint32_t sent, bool) {
            ++polls;
            lastPolled = sent;
        };
        watch.stopRequested = [&] { return c.stopAfterTwoPolls && polls >= 2; };
        const WatchResult result = WatchTransfer(transfer.number, watch);
        EXPECT_EQ(result.end, c.end);
        EXPECT_FALSE(loaderState.TransferActive.load());
        EXPECT_EQ(loaderState.LastOutcome.load(), c.outcome);
        EXPECT_EQ(result.linesSent, loaderState.LinesSent.load());
        EXPECT_GE(result.linesSent, lastPolled);
        if (c.end == WatchEnd::Stopped) {
            EXPECT_EQ(polls, 2);
        }
        // A given-up worker lets go of the port at once, and leaves the count alone.
        transfer.thread.join();
        EXPECT_EQ(loaderState.LinesSent.load(), result.linesSent);
        if (c.far == Far::Takes) {
            EXPECT_EQ(result.linesSent, 60u);
        } else {
            EXPECT_LT(result.linesSent, 60u);
            EXPECT_TRUE(WaitUntil([&] { return controller.Closes() == controller.Opens(); }));
        }
    }
}

TEST_F(Monitor, ATotalOfZeroCountsAsAThousandFromTheFirstProgress) {
    // More than the terminal holds, to a far side that takes nothing until the first
    // progress has been seen: the transfer is still running then, however busy the machine.
    UnreadLine line;
    std::string content;
    for (int i = 0; i < 2000; ++i) {
        std::string record = "R" + std::to_string(i);
        record.resize(39, '.');
        content += record + "\n";
    }
    loaderState.TotalRecords = 2000;
    StartedTransfer transfer =
        StartTransferWorker(WidenAnsi(dir.Write("fw.hex", content).string()), line.PortName());
    // The window's total changed after the worker took its copy: the worker still stops
    // by its own, and the percentage counts out of 1000.
    loaderState.TotalRecords = 0;
    std::vector<std::uint32_t> totalsAtProgress;
    TransferWatch watch;
    watch.onPoll = [&](std::uint32_t, bool moved) {
        if (moved) {
            totalsAtProgress.push_back(loaderState.TotalRecords.load());
            line.StartReading();
        }
    };
    const WatchResult result = WatchTransfer(transfer.number, watch);
    transfer.thread.join();
    EXPECT_EQ(result.end, WatchEnd::Ended);
    ASSERT_FALSE(totalsAtProgress.empty());
    EXPECT_EQ(totalsAtProgress.front(), SubstituteTotal);
    EXPECT_EQ(loaderState.TotalRecords.load(), SubstituteTotal);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Sent);
}

TEST(StallMessage, NamesLineAndFileAndFitsTheMessageBuffer) {
    EXPECT_EQ(StallMessage(42, L"/home/M\u00fcller/\u5f20\u4f1f/fw.hex"),
              L"Timeout while sending data from Line: 42\nof file: /home/M\u00fcller/\u5f20\u4f1f/"
              L"fw.hex.");
    const std::wstring cut = StallMessage(7, L"/" + std::wstring(400, L'x') + L".hex");
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut.rfind(L"Timeout while sending data from Line: 7\nof file: /xxx", 0), 0u);
}

TEST(OutcomeText, CompleteOnlyWhenSent) {
    EXPECT_EQ(OutcomeText(TransferOutcome::Sent),
              L"Programming Complete: Controller should reboot.");
    for (TransferOutcome other :
         {TransferOutcome::Failed, TransferOutcome::Running, TransferOutcome::None}) {
        EXPECT_EQ(OutcomeText(other),
                  L"Programming Failed: Scan for the controller and try again.");
    }
}
