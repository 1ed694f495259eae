#include "../../platform/services/text.h"
#include "../../platform/windows/debug_output.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/serial_port.h"
#include "../../programming/PortChannel.h"
#include "../../programming/TransferWorker.h"
#include "../../state/LoaderState.h"
#include "simulator/SimulatedController.h"
#include "support/LoaderTest.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class Transfer : public LoaderTest {
protected:
    // Runs a worker as "Send to Controller" starts one, and waits for it.
    void Run(const fs::path& file, const std::wstring& port, std::uint32_t total) {
        loaderState.TotalRecords = total;
        StartTransferWorker(WidenAnsi(file.string()), port).thread.join();
    }
    std::vector<std::wstring> Boxes() { return MessageBoxes(); }

    TempDir dir;
};

std::string Block(const std::string& text) {
    std::string b(100, '\0');
    b.replace(0, text.size(), text);
    return b;
}

struct WireCase {
    const char* name;
    const char* fileName;
    std::string content;
    std::uint32_t total;
    std::string wire;
    std::uint32_t linesSent;
    TransferOutcome outcome;
};

class WireBytes : public Transfer, public ::testing::WithParamInterface<WireCase> {};

} // namespace

TEST_P(WireBytes, ControllerReceivesExactlyTheRecords) {
    const WireCase& c = GetParam();
    SimulatedController controller;
    Run(dir.Write(c.fileName, c.content), controller.PortName(), c.total);
    ASSERT_TRUE(controller.WaitForBytes(c.wire.size(), 30s));
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_EQ(controller.Received(), c.wire);
    EXPECT_EQ(loaderState.LinesSent.load(), c.linesSent);
    EXPECT_FALSE(loaderState.TransferActive.load());
    EXPECT_EQ(loaderState.LastOutcome.load(), c.outcome);
    EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, WireBytes,
    ::testing::Values(
        WireCase{"LineFile", "fw.hex", "A1\nB22\n;PIC18\n", 2, "A1\nB22\n", 2,
                 TransferOutcome::Sent},
        WireCase{"CrLfTwin", "fw.hex", "A1\r\nB22\r\n;PIC18\r\n", 2, "A1\nB22\n", 2,
                 TransferOutcome::Sent},
        WireCase{"BlockFile", "fw.bin", Block("A1") + Block("B22") + Block(";PIC18"), 2,
                 "A1\nB22\n", 2, TransferOutcome::Sent},
        // The kind comes from the file's own name, ".hex" in any case.
        WireCase{"UpperCaseHex", "FW.HEX", "A1\nB22\n;PIC18\n", 2, "A1\nB22\n", 2,
                 TransferOutcome::Sent},
        WireCase{"MixedCaseHex", "app.Hex", "A1\r\nB22\r\n;PIC18\r\n", 2, "A1\nB22\n", 2,
                 TransferOutcome::Sent},
        WireCase{"UpperCaseHexInANameNotAscii",
                 "\xc3\x9c"
                 "bung.HEX",
                 "A1\nB22\n;PIC18\n", 2, "A1\nB22\n", 2, TransferOutcome::Sent},
        WireCase{"HexInANameNotLatin", "\xe5\xbc\xa0\xe4\xbc\x9f.hex", "A1\nB22\n;PIC18\n", 2,
                 "A1\nB22\n", 2, TransferOutcome::Sent},
        WireCase{"HexInTheFolderOnlyIsBlocks", "x.hex/fw.bin", Block("X") + Block("Y"), 1, "X\n", 1,
                 TransferOutcome::Sent},
        WireCase{"Line99", "fw.hex", std::string(99, 'n') + "\nZ\n", 1, std::string(99, 'n') + "\n",
                 1, TransferOutcome::Sent},
        WireCase{"ProcessorRecordEarly", "fw.hex", "A\n;PIC18\nB\nC\n", 3, "A\n;PIC18\nB\n", 3,
                 TransferOutcome::Sent},
        WireCase{"TotalZeroSendsTheFirst", "fw.hex", "A\nB\n", 0, "A\n", 1, TransferOutcome::Sent},
        // A file that ends before the count has changed since its scan: all of it goes
        // out, and the transfer is not reported as complete.
        WireCase{"TotalAllOnesSendsTheFileThenFails", "fw.hex", "A\nB\nC\n", 4294967295u,
                 "A\nB\nC\n", 3, TransferOutcome::Failed},
        WireCase{"FewerRecordsThanTotalFails", "fw.hex", "A\nB\n", 10, "A\nB\n", 2,
                 TransferOutcome::Failed},
        WireCase{"LongLineEndsTheRunAsFailed", "fw.hex", "A\n" + std::string(100, 'x') + "\nB\n",
                 10, "A\n", 1, TransferOutcome::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transfer, EmptyOrMissingFileSendsNothingAndFails) {
    SimulatedController controller;
    Run(dir.Write("empty.hex", ""), controller.PortName(), 4294967295u);
    EXPECT_EQ(loaderState.LinesSent.load(), 0u);
    EXPECT_FALSE(loaderState.TransferActive.load());
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Failed);
    Run(dir.path() / "gone.hex", controller.PortName(), 3);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Failed);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(controller.Opens(), 0);
}

TEST_F(Transfer, AReadErrorEndsTheTransferAsAFailureThatNamesTheFile) {
    SimulatedController controller;
    // Opens, then fails its first read with EIO.
    Run("/proc/self/mem", controller.PortName(), 3);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              L"Error: 5 (Input/output error)\nTrying to read the firmware file: /proc/self/mem");
    EXPECT_EQ(loaderState.LinesSent.load(), 0u);
    EXPECT_FALSE(loaderState.TransferActive.load());
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Failed);
}

TEST_F(Transfer, PortFailuresAreReportedAndEndTheTransferAtOnce) {
    const fs::path file = dir.Write("fw.hex", "A\nB\n");
    struct Case {
        std::wstring port;
        std::wstring message;
    };
    SimulatedController held;
    PortChannel holder{held.PortName()};
    ASSERT_TRUE(OpenControllerPort(holder));
    dir.Write("plain", "not a terminal");
    const std::wstring plain = L"../" + WidenAnsi(fs::relative(dir.path() / "plain", "/").string());
    for (const Case& c : {Case{L"ttyDoesNotExist9", L"Could not open port\nError: 2"},
                          Case{L"none", L"Could not open port\nError: 2"},
                          Case{L"../etc/passwd", L"Could not open port\nError: 2"},
                          Case{held.PortName(), L"Could not open port\nError: 16"},
                          Case{L"null", L"Could not get COMM state\nError: 25"}}) {
        SCOPED_TRACE(std::string(c.port.begin(), c.port.end()));
        ForgetMessageBoxes();
        Run(file, c.port, 1);
        ASSERT_EQ(Boxes().size(), 1u);
        // A line of advice may follow; PortOpenFailureTest checks it.
        EXPECT_EQ(Boxes()[0].substr(0, Boxes()[0].find(L'\n', c.message.size())), c.message);
        EXPECT_FALSE(loaderState.TransferActive.load());
        EXPECT_EQ(loaderState.LinesSent.load(), 0u);
        EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Failed);
    }
    CloseControllerPort(holder);
}

TEST_F(Transfer, HangUpInTheMiddleIsAFailedWrite) {
    SimulatedController::Options options;
    options.hangUpAfterBytes = 300;
    SimulatedController controller(options);
    std::string content;
    for (int i = 0; i < 2000; ++i) {
        content += "RECORD" + std::to_string(i) + "\n";
    }
    Run(dir.Write("fw.hex", content), controller.PortName(), 4294967295u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind(L"Error: 5\nTrying to send file to USB device on: pts/", 0), 0u);
    EXPECT_FALSE(loaderState.TransferActive.load());
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Failed);
    EXPECT_LT(loaderState.LinesSent.load(), 2000u);
}

TEST_F(Transfer, XoffPausesTheLoaderUntilXon) {
    SimulatedController::Options options;
    options.holdAfterBytes = 20;
    SimulatedController controller(options);
    std::string content;
    std::string wire;
    // More than the terminal's buffers hold, so that the loader is still writing when
    // the XOFF comes.
    for (int i = 0; i < 700; ++i) {
        std::string record = "R" + std::to_string(i);
        record.resize(43, '.');
        content += record + "\n";
    }
    const fs::path file = dir.Write("fw.hex", content + ";PIC\n");
    auto worker = std::async(std::launch::async, [&] { Run(file, controller.PortName(), 700); });
    ASSERT_TRUE(controller.WaitForBytes(20, 30s));
    // At rest once nothing more arrives for a tenth of a second.
    ASSERT_TRUE(WaitUntil([&] {
        const std::size_t before = controller.Received().size();
        std::this_thread::sleep_for(100ms);
        return controller.Received().size() == before;
    }));
    // The loader has stopped: what it wrote before the terminal took the XOFF in has
    // arrived, the rest of the file has not. How much got through first depends only on
    // how soon the kernel ran the terminal's work (on a busy machine, several records),
    // so the bound is the file, a third more than the terminal takes before a write
    // blocks: a loader that let the XOFF pass would have sent all of it.
    const std::size_t whileHeld = controller.Received().size();
    EXPECT_LT(whileHeld, content.size());
    // Other bytes, even a lot of unread input, do not resume it.
    controller.Send(std::string(8000, 'k'));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(controller.Received().size(), whileHeld);
    EXPECT_EQ(worker.wait_for(0ms), std::future_status::timeout);
    controller.Release();
    ASSERT_EQ(worker.wait_for(30s), std::future_status::ready);
    ASSERT_TRUE(controller.WaitForBytes(content.size(), 30s));
    EXPECT_TRUE(controller.Received() == content);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Sent);
}

TEST_F(Transfer, PortIsClosedAndReopenedAfterRecord4096) {
    SimulatedController controller;
    std::string content;
    for (int i = 0; i < 4100; ++i) {
        content += std::to_string(i) + "\n";
    }
    Run(dir.Write("fw.hex", content), controller.PortName(), 4100);
    ASSERT_TRUE(controller.WaitForBytes(content.size(), 30s));
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_EQ(controller.Received(), content);
    EXPECT_EQ(controller.Opens(), 2);
    EXPECT_EQ(controller.Closes(), 2);
    EXPECT_EQ(controller.LastSeenBaud(), 9600u); // the settings are applied again
    EXPECT_EQ(loaderState.LinesSent.load(), 4100u);
}

// A controller that talks as its port opens, on a line still in the system's first
// settings: nothing it says comes back, at the first open and at the reopen.
TEST_F(Transfer, APortNeverEchoesWhatTheControllerSaysAsItOpens) {
    SimulatedController::Options options;
    options.talkWhenOpenedBytes = 8192;
    SimulatedController controller(options);
    std::string content;
    for (int i = 0; i <= 4100; ++i) {
        content += "R" + std::to_string(i) + "\n";
    }
    const std::string wire = content.substr(0, content.rfind("R4100\n"));
    Run(dir.Write("fw.hex", content), controller.PortName(), 4100);
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_EQ(controller.Opens(), 2);
    const std::string received = controller.Received();
    EXPECT_EQ(received.size(), wire.size());
    EXPECT_TRUE(received == wire) << received.substr(0, 200);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Sent);
}

TEST_F(Transfer, ClearingTransferActiveCountsTheRecordInHandThenStops) {
    SimulatedController controller;
    controller.Hold();
    const fs::path file = dir.Write("fw.hex", "AAAAAAAAAAAAAAAA\nB\nC\n");
    auto worker = std::async(std::launch::async, [&] { Run(file, controller.PortName(), 10); });
    // The worker opens the port with the first record in hand, then is held in its write.
    ASSERT_TRUE(WaitUntil([&] { return controller.Opens() == 1; }));
    loaderState.TransferActive = false; // while the first record is in hand
    controller.Release();
    ASSERT_EQ(worker.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(loaderState.LinesSent.load(), 1u);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Failed);
}

TEST_F(Transfer, AGivenUpWorkerLetsGoOfThePortAndNeverTouchesANewerTransfer) {
    // A controller that never sends XON.
    SimulatedController controller;
    controller.Hold();
    const fs::path file = dir.Write("fw.hex", "A\nB\nC\n");
    auto oldWorker = std::async(std::launch::async, [&] { Run(file, controller.PortName(), 3); });
    ASSERT_TRUE(WaitUntil([&] { return controller.Opens() == 1; }));
    // The monitor gives up, and a newer transfer begins.
    GiveUpTransfer(loaderState.TransferNumber.load());
    loaderState.TransferNumber = loaderState.TransferNumber.load() + 1;
    loaderState.TransferActive = true;
    loaderState.LinesSent = 0;
    loaderState.LastOutcome = TransferOutcome::Running;
    // How soon it lets go is a figure of `transfer-benchmark release`.
    ASSERT_EQ(oldWorker.wait_for(30s), std::future_status::ready);
    // The controller sees the close a little later.
    EXPECT_TRUE(WaitUntil([&] { return controller.Closes() == 1; }));
    EXPECT_TRUE(loaderState.TransferActive.load());
    EXPECT_EQ(loaderState.LinesSent.load(), 0u);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Running);
    EXPECT_TRUE(Boxes().empty());
    // Nothing went out after the give-up, and the port can be used again.
    controller.Release();
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_EQ(controller.Received(), "");
    PortChannel again{controller.PortName()};
    ASSERT_TRUE(OpenControllerPort(again));
    CloseControllerPort(again);
}

TEST_F(Transfer, PacedControllerRebootsOnceTheLoaderHasClosedItsPort) {
    SimulatedController::Options options;
    options.lineBytesPerSecond = 960 * TestLineRateScale;
    options.receiveBufferBytes = 64;
    options.rebootWhenClosed = true;
    SimulatedController controller(options);
    Run(dir.Write("fw.hex", "A1\nB2\nC3\n;PIC\n"), controller.PortName(), 3);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Sent);
    EXPECT_TRUE(WaitUntil([&] { return controller.Reboots() == 1; }));
    EXPECT_EQ(controller.Closes(), 1);
    EXPECT_EQ(controller.Reboots(), 1);
    EXPECT_EQ(controller.Received(), ""); // a rebooted controller starts afresh
}

// The file's sender wrote the records: what a terminal would act on shows escaped.
TEST_F(Transfer, TraceLineForEveryRecord) {
    SimulatedController controller;
    Run(dir.Write("fw.hex", "AB\nC\x1b[2J\x9b"
                            "D\nEF\n"),
        controller.PortName(), 2);
    std::vector<std::wstring> traces;
    for (const auto& line : DebugLines()) {
        if (line.rfind(L"Line #:", 0) == 0) {
            traces.push_back(line);
        }
    }
    EXPECT_EQ(traces,
              (std::vector<std::wstring>{L"Line #: 1\tAB\n", L"Line #: 2\tC\\x1b[2J\\u009bD\n"}));
}

// A pseudo-terminal always carries 8 data bits without parity; the stop bits show that
// what the port had is kept.
TEST(SerialPort, SettingsKeepWhatThePortHadBesidesTheLoadersOwn) {
    SimulatedController controller;
    const int slave = ::open(controller.DevicePath().c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    ::tcgetattr(slave, &tio);
    tio.c_cflag |= CSTOPB;
    ::tcsetattr(slave, TCSANOW, &tio);
    SetMessageBoxHandler([](const std::wstring&) { return IDOK; });
    PortChannel channel{controller.PortName()};
    ASSERT_TRUE(OpenControllerPort(channel));
    ::tcgetattr(slave, &tio);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(tio.c_iflag & IXON, 0u);
    EXPECT_NE(tio.c_iflag & IXOFF, 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    DCB read{};
    read.DCBlength = sizeof(DCB);
    ASSERT_TRUE(GetCommState(channel.PortHandle, &read));
    EXPECT_EQ(read.XonLim, 60);
    EXPECT_EQ(read.XoffLim, 60);
    EXPECT_EQ(read.fOutX, 1u);
    EXPECT_EQ(read.StopBits, TWOSTOPBITS);
    CloseControllerPort(channel);

    // Closing ends the exclusive use, and opening again applies the settings again.
    int exclusive = 1;
    ASSERT_EQ(::ioctl(slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::cfsetospeed(&tio, B1200);
    ::cfsetispeed(&tio, B1200);
    ::tcsetattr(slave, TCSANOW, &tio);
    ASSERT_TRUE(OpenControllerPort(channel));
    ::tcgetattr(slave, &tio);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
    ::ioctl(slave, TIOCGEXCL, &exclusive);
    EXPECT_EQ(exclusive, 1);
    CloseControllerPort(channel);
    ::close(slave);
    SetMessageBoxHandler(nullptr);
}
