#include "../../cli/FlashCommand.h"
#include "../../app/LoaderState.h"
#include "../../platform/stall_clock.h"
#include "../../platform/linux/simulated_usb_devices.h"
#include "../../platform/linux/sysfs_usb_devices.h"
#include "simulator/SimulatedController.h"
#include "support/TempDir.h"
#include "support/WindowTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result Flash(std::vector<std::string> args) {
    args.insert(args.begin(), "qvx-flash");
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0;
    std::size_t errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    const int status = RunFlashCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    std::fclose(out);
    std::fclose(err);
    Result result{status, std::string(outText, outSize), std::string(errText, errSize)};
    std::free(outText);
    std::free(errText);
    return result;
}

class FlashCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLoaderState();
        UseUsbDeviceSource(devices);
    }
    void TearDown() override {
        UseUsbDeviceSource(nullptr);
        SetStallClockForTesting(nullptr);
    }
    std::shared_ptr<SimulatedUsbDevices> devices = std::make_shared<SimulatedUsbDevices>();
    TempDir dir;
};

std::string PortOf(const SimulatedController& controller) {
    const std::wstring name = controller.PortName();
    return std::string(name.begin(), name.end());
}

const std::string Complete = "Programming Complete: Controller should reboot.\n";
const std::string Failed = "Programming Failed: Scan for the controller and try again.\n";

} // namespace

TEST_F(FlashCommand, ScanPrintsWhatTheScanFound) {
    struct Case {
        const char* name;
        std::string content;
        std::string expected; // with {dir} for the folder
        int status;
    };
    std::string block(100, '\0');
    block.replace(0, 5, ";PICB");
    for (const Case& c :
         {Case{"main.hex", "AAAA\r\nBB\r\n;PIC18F4550\r\n",
               "Processor: PIC18F4550\nRecords: 2\nBlock copy: {dir}/main.bin\n", 0},
          Case{"empty.hex", "",
               "Processor: No processor found in file\nRecords: 4294967295\nBlock copy: "
               "{dir}/empty.bin\n",
               0},
          Case{"semi.hex", ";PIC18;F;;\n",
               "Processor: PIC18;F\nRecords: 0\nBlock copy: {dir}/semi.bin\n", 0},
          Case{"long.hex", "A\n" + std::string(100, 'x') + "\n",
               "Processor: No processor found in file\nRecords: 0\n", 1},
          Case{"fw.bin", std::string(100, '\0') + block + block, "Processor: PICB\nRecords: 1\n",
               0},
          Case{"UPPER.HEX", "A\nB\n",
               "Processor: No processor found in file\nRecords: 4294967295\n", 0}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.Write(c.name, c.content);
        const Result r = Flash({"scan", file.string()});
        std::string expected = c.expected;
        const std::size_t at = expected.find("{dir}");
        if (at != std::string::npos) {
            expected.replace(at, 5, dir.path().string());
        }
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.empty(), c.status == 0);
    }
    const Result missing = Flash({"scan", (dir.path() / "nothing.hex").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos);
}

TEST_F(FlashCommand, SendToTheSimulatedControllerDeliversExactlyTheRecords) {
    SimulatedController controller;
    const fs::path file = dir.Write("fw.hex", "A1\r\nB22\r\nC333\n;PIC18F4550\n");
    const std::string port = PortOf(controller);
    const Result r = Flash({"send", "--port", port, file.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(Complete), std::string::npos);
    ASSERT_TRUE(controller.WaitForBytes(12, 2s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(controller.Received(), "A1\nB22\nC333\n");
}

TEST_F(FlashCommand, SendFindsTheControllerAsTheWindowDoes) {
    SimulatedController controller;
    devices->SetDevices(
        {{L"QVX Bootloader", L"USB Serial Device (" + controller.PortName() + L")"}});
    const Result r = Flash(
        {"send", dir.Write("fw.bin", std::string(100, 'Q') + std::string(100, '\0')).string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(controller.WaitForBytes(101, 2s));
    EXPECT_EQ(controller.Received(), std::string(100, 'Q') + "\n");

    devices->SetDevices({});
    const Result none = Flash({"send", dir.Write("fw.hex", "A\n").string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no Velkar controller found"), std::string::npos);
}

TEST_F(FlashCommand, FailureRoadsExitWithOne) {
    UseFastStallClock();
    // A port that cannot be opened.
    Result r = Flash({"send", "--port", "ttyNoSuchPort5", dir.Write("fw.hex", "A\nB\n").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Could not open port\nError: 2\n"), std::string::npos);
    EXPECT_NE(r.err.find("Timeout while sending data from Line: 0"), std::string::npos);
    EXPECT_NE(r.out.find(Failed), std::string::npos);

    // A controller that holds XOFF past the stall time-out.
    {
        SimulatedController held;
        held.Hold();
        const std::string port = PortOf(held);
        r = Flash({"send", "--port", port, dir.Write("held.hex", "A\nB\nC\n").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(Failed), std::string::npos);
        held.Release();
    }

    // A hang-up in the middle.
    {
        SimulatedController::Options options;
        options.hangUpAfterBytes = 400;
        SimulatedController hangs(options);
        std::string content;
        for (int i = 0; i < 5000; ++i) {
            content += "RECORD" + std::to_string(i) + "\n";
        }
        const std::string port = PortOf(hangs);
        r = Flash({"send", "--port", port, dir.Write("hang.hex", content).string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Error: 5\nTrying to send file to USB device on: pts/"),
                  std::string::npos);
        EXPECT_NE(r.out.find(Failed), std::string::npos);
    }

    // A file that cannot be sent whole ends before any port is opened.
    {
        SimulatedController controller;
        const std::string port = PortOf(controller);
        r = Flash({"send", "--port", port,
                   dir.Write("long.hex", "A\n" + std::string(120, 'L') + "\n").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("line 2 is longer than 99 characters"), std::string::npos);
        EXPECT_EQ(controller.Opens(), 0);
    }

    // An empty file: nothing is sent.
    {
        SimulatedController controller;
        const std::string port = PortOf(controller);
        r = Flash({"send", "--port", port, dir.Write("empty.hex", "").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(Failed), std::string::npos);
    }
}

TEST_F(FlashCommand, ProgressOnANonTerminalIsALineAtMostOnceASecond) {
    SimulatedController controller;
    controller.Hold();
    const std::string port = PortOf(controller);
    std::thread release([&] {
        std::this_thread::sleep_for(2500ms);
        controller.Release();
    });
    const auto start = std::chrono::steady_clock::now();
    const Result r = Flash({"send", "--port", port, dir.Write("fw.hex", "A\nB\nC\nD\n").string()});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    release.join();
    EXPECT_EQ(r.status, 0);
    int lines = 0;
    for (std::size_t at = 0; (at = r.err.find("Line #: ", at)) != std::string::npos; ++at) {
        ++lines;
    }
    // One line a second at most while it runs, then the count it ended at.
    EXPECT_GE(lines, 3);
    EXPECT_LE(lines - 1, static_cast<int>(seconds) + 1);
    EXPECT_NE(r.err.find("Line #: 3 of 3 (100 %)\n"), std::string::npos);
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_NE(r.err.find("Line #: 0 of 3 ( 0 %)\n"), std::string::npos);
}

TEST_F(FlashCommand, ListReportsThePortTextAndWhetherAControllerMatched) {
    devices->SetDevices(
        {{L"Hub", std::nullopt}, {L"QVX Bootloader", L"USB Serial Device (ttyACM3)"}});
    Result r = Flash({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Port: ttyACM3\nController: found\n");

    devices->SetDevices({});
    r = Flash({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Port: Could not locate a Velkar controller.\nPlease connect one and try again.\n"
              "Controller: not found\n");

    // The real device list, over a sysfs tree laid out as the kernel does.
    const fs::path real = dir.path() / "sys/devices/usb1/1-2";
    fs::create_directories(real / "1-2:1.0/tty/ttyACM7");
    std::ofstream(real / "product") << "QVX Bootloader\n";
    fs::create_directories(dir.path() / "sys/bus/usb/devices");
    fs::create_directory_symlink(real, dir.path() / "sys/bus/usb/devices/1-2");
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>(dir.path() / "sys"));
    r = Flash({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Port: ttyACM7\nController: found\n");
}

TEST_F(FlashCommand, UsageHelpAndVersion) {
    Result r = Flash({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    r = Flash({"send"});
    EXPECT_EQ(r.status, 2);
    r = Flash({"frobnicate"});
    EXPECT_EQ(r.status, 2);
    r = Flash({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "qvx-flash (Velkar Bootloader) 2.1\n");
    r = Flash({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("send"), std::string::npos);
}
