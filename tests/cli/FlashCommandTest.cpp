/*
 * Runs the flash command inside the test process and checks its exit status, its two output
 * streams and the bytes that reach a simulated controller on a pseudo-terminal. Most tests go
 * through one helper that captures both streams in memory and returns only when the command has
 * ended, so whatever must happen during a run, such as a signal, comes from a second thread. Two
 * tests hand the command their own stderr stream to watch it while it runs, and two fork the built
 * program because they need a real process with its own standard output. The fixture puts a
 * simulated USB device list in place of the machine's, and a test changes that list between runs.
 * The last checks of the progress line and of the terminal fitting call those functions directly.
 */
#include "../../cli/FlashCommand.h"
#include "../../cli/ProgressLine.h"
#include "../../platform/services/json.h"
#include "../../platform/services/stall_clock.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/linux/simulated_usb_devices.h"
#include "../../platform/windows/linux/sysfs_usb_devices.h"
#include "../../platform/windows/serial_port.h"
#include "../../state/LoaderState.h"
#include "simulator/SimulatedController.h"
#include "support/HostileTexts.h"
#include "support/IntelHex.h"
#include "support/LoaderTest.h"
#include "support/PortReleased.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/WindowTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// What one run left behind: the value the command returned and the whole text of each stream, kept
// apart so that a test can demand that one of them is empty.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Takes the arguments without the program name, by value, because it puts that name in front
// itself.
Result Flash(std::vector<std::string> args) {
    args.insert(args.begin(), "qvx-flash");
    // These pointers lead into the strings of args, so they are collected only after the insert,
    // which may move the strings, and args is left alone until the command has returned.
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
    // A memory stream sets its buffer pointer and size only on a flush or close, so both streams
    // are closed before the texts are read.
    std::fclose(out);
    std::fclose(err);
    // The length is passed along with the pointer, so a zero byte in the output would not cut the
    // captured text short.
    Result result{status, std::string(outText, outSize), std::string(errText, errSize)};
    // After the close the buffers belong to the caller, who has to free them.
    std::free(outText);
    std::free(errText);
    return result;
}

// The command sets its own message box and debugger output for its run.
class FlashCommand : public LoaderTest {
protected:
    // The base class sets up first and is taken down last, so the device source is replaced only
    // while the base's own state is in place.
    void SetUp() override {
        LoaderTest::SetUp();
        UseUsbDeviceSource(devices);
    }
    void TearDown() override {
        // This takes out whichever source is in use at the end, so a test may install another one,
        // as the sysfs check does, without clean-up of its own.
        UseUsbDeviceSource(nullptr);
        LoaderTest::TearDown();
    }
    // Shared with the code that reads the device list, so that a later SetDevices on this same
    // object changes what the next run finds.
    std::shared_ptr<SimulatedUsbDevices> devices = std::make_shared<SimulatedUsbDevices>();
    TempDir dir;
};

// Narrows character by character, which is right only for ASCII names such as pts/5.
std::string PortOf(const SimulatedController& controller) {
    const std::wstring name = controller.PortName();
    return std::string(name.begin(), name.end());
}

// The newline is part of both texts, so finding one also shows that the line ends there.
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
    // Blocks are 100 bytes long. The fw.bin case below puts one zero block ahead of two copies of
    // this one and expects a count of 1: the block before the processor text.
    std::string block(100, '\0');
    block.replace(0, 5, ";PICB");
    // The line that ends the scan is not counted as a record: the three lines of main.hex give 2,
    // and the single line of semi.hex gives 0. In short.bin not one block is read, so the count of
    // 0 less 1 wraps round in 32 bits to 4294967295. In cut.hex the 44 characters kept are one
    // record of 16 data bytes, 1 + 2 + 4 + 2 + 32 + 2 = 43, and its newline, so the end record is
    // gone.
    for (const Case& c :
         {Case{"main.hex", "AAAA\r\nBB\r\n;PIC18F4550\r\n",
               "Processor: PIC18F4550\nRecords: 2\nBlock copy: {dir}/main.bin\n", 0},
          // An empty file is refused before it is scanned.
          Case{"empty.hex", "", "", 1},
          Case{"semi.hex", ";PIC18;F;;\n",
               "Processor: PIC18;F\nRecords: 0\nBlock copy: {dir}/semi.bin\n", 0},
          Case{"long.hex", "A\n" + std::string(100, 'x') + "\n",
               "Processor: No processor found in file\nRecords: 0\n", 1},
          Case{"fw.bin", std::string(100, '\0') + block + block, "Processor: PICB\nRecords: 1\n",
               0},
          // ".hex" in any case is a line file; its copy ends in ".bin".
          Case{"UPPER.HEX", "A\nB\n;PIC\n",
               "Processor: PIC\nRecords: 2\nBlock copy: {dir}/UPPER.bin\n", 0},
          // A block file shorter than one block holds no record.
          Case{"short.bin", "A\nB\n",
               "Processor: No processor found in file\nRecords: 4294967295\n", 1},
          // What Intel HEX data fills, to compare with a release note; a file cut short
          // is refused, and its copy written all the same.
          Case{"image.hex", IntelHexData(4) + ";PIC18F4550\n",
               "Processor: PIC18F4550\nRecords: 5\nAddresses: 0x00000000 to 0x0000003F\nData "
               "bytes: 64\nBlock copy: {dir}/image.bin\n",
               0},
          Case{"cut.hex", IntelHexData(2).substr(0, 44) + ";PIC18F4550\n",
               "Processor: PIC18F4550\nRecords: 1\nAddresses: 0x00000000 to 0x0000000F\nData "
               "bytes: 16\nBlock copy: {dir}/cut.bin\n",
               1}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.Write(c.name, c.content);
        const Result r = Flash({"scan", file.string()});
        std::string expected = c.expected;
        // The temporary folder's name is known only at run time, so it replaces the five
        // characters of the placeholder here. Cases that expect no block copy have no placeholder
        // and are left as they are.
        const std::size_t at = expected.find("{dir}");
        if (at != std::string::npos) {
            expected.replace(at, 5, dir.path().string());
        }
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.status, c.status);
        // Ties the two together in both directions: a success leaves stderr empty, and a failure
        // has to say something there.
        EXPECT_EQ(r.err.empty(), c.status == 0);
    }
    const Result missing = Flash({"scan", (dir.path() / "nothing.hex").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos);
}

TEST_F(FlashCommand, ScanOpensANameThatIsNotTextByItsBytes) {
    // The byte E9 followed by a full stop is not valid UTF-8, so this name cannot be turned into
    // text and back without loss.
    const fs::path file = dir.Write("lat\xe9.hex", "A\n;PICREAL\n");
    // The decoy bears the name that the first file has when it is shown, with U+FFFD for the bad
    // byte. A command that opened the file by its displayed text would read this one and report
    // PICDECOY.
    dir.Write("lat\xef\xbf\xbd.hex", "B\n;PICDECOY\n");
    const Result r = Flash({"scan", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Processor: PICREAL\nRecords: 1\nBlock copy: " + dir.path().string() +
                         "/lat\xef\xbf\xbd.bin\n"); // shown with a mark where the byte is
    // The copy's name has to be built from the bytes as well: the real byte is in the name on
    // disk, though the printed line shows the mark.
    EXPECT_TRUE(fs::exists(dir.path() / "lat\xe9.bin"));
    EXPECT_FALSE(fs::exists(dir.path() / "lat\xef\xbf\xbd.bin"));
}

TEST_F(FlashCommand, ScanARelativeNameFromAFolderOfOtherScripts) {
    // Folders named in other scripts, with emoji, and a file named in upper case: run
    // from inside the folder, the relative name finds the file and its copy is beside it.
    for (const char* folderName :
         {"M\u00fcller", "\u5f20\u4f1f/\u56fa\u4ef6", "\U0001F600 Emoji/\U0001F525fw"}) {
        SCOPED_TRACE(folderName);
        const fs::path folder = dir.path() / folderName;
        fs::create_directories(folder);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the scan opens it.
        std::ofstream(folder / "MAIN.HEX") << "A\n;PIC18F4550\n";
        // The working folder belongs to the whole process, so it is put back straight after the
        // run, ahead of the checks; otherwise later tests would start inside a folder that is
        // about to go.
        const fs::path before = fs::current_path();
        fs::current_path(folder);
        const Result r = Flash({"scan", "MAIN.HEX"});
        fs::current_path(before);
        EXPECT_EQ(r.status, 0) << r.err;
        // The name went in relative, but the copy is reported with its full path.
        EXPECT_EQ(r.out, "Processor: PIC18F4550\nRecords: 1\nBlock copy: " +
                             (folder / "MAIN.bin").string() + "\n");
        EXPECT_TRUE(fs::exists(folder / "MAIN.bin"));
    }
}

TEST_F(FlashCommand, SendToTheSimulatedControllerDeliversExactlyTheRecords) {
    SimulatedController controller;
    const fs::path file = dir.Write("fw.hex", "A1\r\nB22\r\nC333\n;PIC18F4550\n");
    const std::string port = PortOf(controller);
    const Result r = Flash({"send", "--port", port, file.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(Complete), std::string::npos);
    // Three records make 3 + 4 + 5 = 12 bytes: the carriage returns are dropped, each record ends
    // in one newline, and the processor line stays behind.
    ASSERT_TRUE(controller.WaitForBytes(12, 30s));
    // Twelve bytes having arrived does not show that no more follow. Only after the port is closed
    // and read empty does the comparison below prove that exactly these records were sent.
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_EQ(controller.Received(), "A1\nB22\nC333\n");
}

TEST_F(FlashCommand, ADamagedFileIsRefusedBeforeThePortIsOpened) {
    SimulatedController controller;
    std::string content = IntelHexData(3) + ";PIC18F4550\n";
    // Either branch yields a different character that is still a hex digit, so the line keeps its
    // length and form and only its checksum is wrong.
    content[50] = content[50] == '0' ? '1' : '0'; // a digit of line 2's data
    const fs::path file = dir.Write("fw.hex", content);
    const std::string refusal = "qvx-flash: line 2: the checksum does not add up (the file is "
                                "damaged); the file cannot be sent whole\n";
    Result r = Flash({"send", "--port", PortOf(controller), file.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, refusal);
    EXPECT_EQ(r.out.find(Complete), std::string::npos);
    // Stronger than the empty reception checked next: a port that was opened and closed again
    // without a byte would fail here.
    EXPECT_EQ(controller.Opens(), 0);
    EXPECT_EQ(controller.Received(), "");

    // The scan gives the same refusal on stderr and the same status, yet still prints its JSON
    // object, in which the problem appears without the program's name in front.
    r = Flash({"scan", "--json", file.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, refusal);
    EXPECT_NE(r.out.find("\"sendable\": false, \"problems\": [\"line 2: the checksum does not "
                         "add up (the file is damaged); the file cannot be sent whole\"]}"),
              std::string::npos)
        << r.out;
}

TEST_F(FlashCommand, SendFindsTheControllerAsTheWindowDoes) {
    SimulatedController controller;
    // No port is given on the command line, so the name in brackets at the end of the friendly
    // name has to lead to the simulated terminal.
    devices->SetDevices(
        {{L"QVX Bootloader", L"USB Serial Device (" + controller.PortName() + L")"}});
    // Two blocks of 100 bytes. The last block is not sent, as the last line of a line file is not,
    // which leaves 100 letters and a newline: the 101 bytes awaited below.
    const Result r = Flash(
        {"send", dir.Write("fw.bin", std::string(100, 'Q') + std::string(100, '\0')).string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(controller.WaitForBytes(101, 30s));
    EXPECT_EQ(controller.Received(), std::string(100, 'Q') + "\n");

    // With the list empty, the same command without a port has nowhere to send to, and must end
    // with an error instead of using the port it found before.
    devices->SetDevices({});
    const Result none = Flash({"send", dir.Write("fw.hex", "A\n").string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no Velkar controller found"), std::string::npos);
}

TEST_F(FlashCommand, FailureRoadsExitWithOne) {
    // A port that cannot be opened: at once, with no stall.
    Result r = Flash({"send", "--port", "ttyNoSuchPort5", dir.Write("fw.hex", "A\nB\n").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Could not open port\nError: 2\n"), std::string::npos);
    // Shows that the failed open ended the transfer by itself. This is checked on the real stall
    // clock, before the fast one is put in.
    EXPECT_EQ(r.err.find("Timeout while sending data"), std::string::npos);
    EXPECT_NE(r.out.find(Failed), std::string::npos);
    // Only the held controller below needs a stall to run out, so the fast clock is in place for
    // that block alone.
    UseFastStallClock();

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
    // The real stall clock again: a failed write ends the transfer at once, and a busy
    // machine's pause between two records is never taken for a stall.
    SetStallClockForTesting(nullptr);

    // A hang-up in the middle.
    {
        SimulatedController::Options options;
        options.hangUpAfterBytes = 400;
        SimulatedController hangs(options);
        std::string content;
        // The 5000 records come to 53,890 bytes, so a hang-up after 400 falls early in the
        // transfer, with far more still to be written.
        for (int i = 0; i < 5000; ++i) {
            content += "RECORD" + std::to_string(i) + "\n";
        }
        const std::string port = PortOf(hangs);
        r = Flash({"send", "--port", port, dir.Write("hang.hex", content).string()});
        EXPECT_EQ(r.status, 1);
        // The text stops after "pts/" because the number of the pseudo-terminal differs from run
        // to run.
        EXPECT_NE(r.err.find("Error: 5\nTrying to send file to USB device on: pts/"),
                  std::string::npos)
            << r.err;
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

    // A file without a record: nothing is sent, and the reason is given.
    {
        SimulatedController controller;
        const std::string port = PortOf(controller);
        r = Flash({"send", "--port", port, dir.Write("empty.hex", "").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("holds no records"), std::string::npos);
        EXPECT_EQ(controller.Opens(), 0);
    }
}

// The station names the unit it saw at the port. By the time its transfer opens the
// port, the unit may have gone and the port's name gone to another device (Linux hands
// a tty's name on within half a second): nothing may be sent to that one.
TEST_F(FlashCommand, AStationTransferSendsNothingToAPortThatAnotherUnitHasNow) {
    const fs::path file = dir.Write("fw.hex", "A1\r\nB22\r\nC333\n;PIC18F4550\n");
    struct Case {
        const char* what;
        std::wstring serialNumberThere; // empty: the port is not in the list
        std::wstring usbPortThere;
        // Left empty, the option is not passed at all, which is how the station describes a unit
        // without a serial number.
        std::string serialNumberOption;
        bool sent;
    };
    // One difference is enough to stop the send: the right serial number at port 1-3 is refused,
    // and so is another serial number at port 1-2. A port that is missing from the list is no
    // difference, and its transfer goes ahead.
    const Case cases[] = {
        {"the unit still there", L"QVX-A1", L"1-2", "--serial-number=QVX-A1", true},
        {"a serial number that begins with a dash", L"-7F", L"1-2", "--serial-number=-7F", true},
        {"a unit without a serial number, at its USB port", L"", L"1-2", "", true},
        {"the port not in the list: its open decides", L"", L"", "--serial-number=QVX-A1", true},
        {"another USB port", L"QVX-A1", L"1-3", "--serial-number=QVX-A1", false},
        {"another serial number at the same USB port", L"QVX-B2", L"1-2", "--serial-number=QVX-A1",
         false},
        {"a unit without a serial number, another USB port", L"", L"1-3", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedController controller;
        // The last part of a USB instance ID is the device's serial number. For a device without
        // one Windows makes up a part with ampersands in it, and the first form imitates that, so
        // it must not be taken for a serial number.
        const std::wstring instance = c.serialNumberThere.empty()
                                          ? L"USB\\VID_1D6B&PID_0104\\6&2A7B&0&" + c.usbPortThere
                                          : L"USB\\VID_1D6B&PID_0104\\" + c.serialNumberThere;
        // The list of the previous case is still in place, so it is emptied first; the case whose
        // port is not listed depends on that.
        devices->SetDevices({});
        if (!c.usbPortThere.empty()) {
            devices->SetDevices(
                {{L"QVX Controller", L"USB Serial Device (" + controller.PortName() + L")",
                  instance, c.usbPortThere}});
        }
        // The values are joined to their options with an equals sign, so that a serial number such
        // as -7F cannot be read as an option of its own.
        std::vector<std::string> args = {"send", "--station-report", "--port", PortOf(controller),
                                         "--usb-port=1-2"};
        if (!c.serialNumberOption.empty()) {
            args.push_back(c.serialNumberOption);
        }
        args.push_back(file.string());
        const Result r = Flash(args);
        if (c.sent) {
            EXPECT_EQ(r.status, 0) << r.err;
            // The number is the count of records sent, 3 for this file, and the newline after it
            // makes sure that it is not the start of a longer number.
            EXPECT_NE(r.out.find("end complete 3\n"), std::string::npos) << r.out;
            ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
            EXPECT_EQ(controller.Received(), "A1\nB22\nC333\n");
            continue;
        }
        EXPECT_EQ(r.status, 1);
        // Compared whole: a refused transfer reports its end and nothing before it.
        EXPECT_EQ(r.out, "end failed 0\n");
        EXPECT_NE(r.err.find("qvx-flash: " + PortOf(controller) + " is no longer "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("at USB port 1-2: that unit went away, and another device has the "
                             "port now. Nothing was sent; plug the unit in again."),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(controller.Opens(), 0);
    }
}

TEST_F(FlashCommand, ProgressOnANonTerminalIsALineAtMostOnceASecond) {
    // Standard error is a pipe, read as it comes, so that the controller lets the
    // transfer go on only once three progress lines have been shown, however slow the
    // machine.
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    // The stream takes over the write end, so closing the stream later also closes the pipe.
    std::FILE* err = ::fdopen(pipeEnds[1], "w");
    std::mutex shownMutex;
    std::string shown;
    // Reads all the time, because a pipe holds only so much and a command blocked on a full one
    // would never finish.
    std::thread reader([&] {
        char bytes[4096];
        // The loop ends when read returns 0, which happens once the write end has been closed.
        for (ssize_t n; (n = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;) {
            std::lock_guard lock(shownMutex);
            shown.append(bytes, static_cast<std::size_t>(n));
        }
    });
    const auto progressLines = [&] {
        std::lock_guard lock(shownMutex);
        int lines = 0;
        // The step past each hit keeps the next search from finding the same place again.
        for (std::size_t at = 0; (at = shown.find("Line #: ", at)) != std::string::npos; ++at) {
            ++lines;
        }
        return lines;
    };
    SimulatedController controller;
    controller.Hold();
    const std::string port = PortOf(controller);
    // Four lines give three records, which is why the progress text below says "of 3".
    const std::string file = dir.Write("fw.hex", "A\nB\nC\nD\n").string();
    std::thread release([&] {
        // The command holds the test's own thread until it ends, so the controller is released
        // from this one. After 60 seconds it is released whatever has been shown, so that a
        // missing progress line fails the test and does not hang it.
        WaitUntil([&] { return progressLines() >= 3; }, 60s);
        controller.Release();
    });
    std::FILE* out = std::fopen("/dev/null", "w");
    const auto start = std::chrono::steady_clock::now();
    const char* argv[] = {"qvx-flash", "send", "--port", port.c_str(), file.c_str()};
    const int status = RunFlashCommand(5, argv, out, err);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    release.join();
    std::fclose(out);
    // Has to come before the reader is joined: while the write end is open, the reader waits for
    // more and the join would not return.
    std::fclose(err);
    reader.join();
    ::close(pipeEnds[0]);
    EXPECT_EQ(status, 0);
    // The reader has ended by now, so the count is final, and the searches below can use the text
    // without the lock.
    const int lines = progressLines();
    // One line a second at most while it runs (three of them took at least two seconds),
    // then the count it ended at.
    EXPECT_GE(lines, 4);
    // The closing count is taken off first. A run of 2.3 seconds may show lines at 0, 1 and 2
    // seconds, which is 3, and the limit is 2 + 1.
    EXPECT_LE(lines - 1, static_cast<int>(seconds) + 1);
    EXPECT_NE(shown.find("Line #: 3 of 3 (100 %)\n"), std::string::npos);
    // A carriage return redraws a line in place, which is of use only on a terminal; in a pipe or
    // a log each count is a line of its own.
    EXPECT_EQ(shown.find('\r'), std::string::npos);
    EXPECT_NE(shown.find("Line #: 0 of 3 ( 0 %)\n"), std::string::npos);
}

TEST_F(FlashCommand, ListReportsThePortTextAndWhetherAControllerMatched) {
    devices->SetDevices(
        {{L"Hub", std::nullopt}, {L"QVX Bootloader", L"USB Serial Device (ttyACM3)"}});
    Result r = Flash({"list"});
    EXPECT_EQ(r.status, 0);
    // Only the beginning is compared: these two lines come first, and the list of serial ports
    // follows them.
    EXPECT_EQ(r.out.rfind("Port: ttyACM3\nController: found\n", 0), 0u);

    devices->SetDevices({});
    r = Flash({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Port: Could not locate a Velkar controller. Please connect one and try again.\n"
              "Controller: not found\nSerial ports: 0\n");

    // The real device list, over a sysfs tree laid out as the kernel does.
    const fs::path real = dir.path() / "sys/devices/usb1/1-2";
    fs::create_directories(real / "1-2:1.0/tty/ttyACM7");
    std::ofstream(real / "product") << "QVX Bootloader\n";
    fs::create_directories(dir.path() / "sys/bus/usb/devices");
    fs::create_directory_symlink(real, dir.path() / "sys/bus/usb/devices/1-2");
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>(dir.path() / "sys"));
    r = Flash({"list"});
    EXPECT_EQ(r.status, 0);
    // The USB port 1-2 in the row is the name of the device's folder.
    EXPECT_EQ(r.out, "Port: ttyACM7\nController: found\nSerial ports: 1\n"
                     "  ttyACM7: QVX Bootloader  USB port 1-2  <- controller\n");
}

// After the two lines that scripts read, every serial port of a USB device, the
// controller marked; --json gives the same facts as one object.
TEST_F(FlashCommand, ListShowsEverySerialPortAndJsonTheSameFacts) {
    // Four devices but only two rows: the hub has no friendly name, and the mouse has one without
    // a port in brackets, so neither is a serial port.
    devices->SetDevices({{L"Hub", std::nullopt},
                         {L"FT232R \"USB\" UART", L"USB Serial Port (ttyUSB0)"},
                         {L"QVX Bootloader", L"USB Serial Device (ttyACM3)"},
                         {L"Mouse", L"USB Input Device"}});
    Result r = Flash({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Port: ttyACM3\nController: found\nSerial ports: 2\n"
                     "  ttyUSB0: FT232R \"USB\" UART\n"
                     "  ttyACM3: QVX Bootloader  <- controller\n");
    // The quotes around USB have to come out escaped here, while the plain row above prints them
    // as they are.
    r = Flash({"list", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "{\"port\": \"ttyACM3\", \"controller_found\": true, \"serial_ports\": ["
              "{\"port\": \"ttyUSB0\", \"product\": \"FT232R \\\"USB\\\" UART\", "
              "\"controller\": false, \"serial_number\": null, \"usb_port\": null}, "
              "{\"port\": \"ttyACM3\", \"product\": \"QVX Bootloader\", \"controller\": true, "
              "\"serial_number\": null, \"usb_port\": null}]}\n");

    devices->SetDevices({});
    r = Flash({"list", "--json"});
    EXPECT_EQ(r.status, 1);
    // The port field holds a message when no controller is there, so a script has to go by
    // controller_found. The message keeps its line break here, escaped, where the plain output has
    // a space.
    EXPECT_EQ(r.out, "{\"port\": \"Could not locate a Velkar controller.\\nPlease connect one "
                     "and try again.\", \"controller_found\": false, \"serial_ports\": []}\n");
}

TEST_F(FlashCommand, ScanJsonAndQuiet) {
    // There is no processor line, and the last line is still not counted: three lines give 2
    // records, and the processor is null.
    const fs::path hex = dir.Write("fw.hex", "A\nB\nC\n");
    Result r = Flash({"scan", "--json", hex.string()});
    EXPECT_EQ(r.status, 0);
    const std::string copy = (dir.path() / "fw.bin").string();
    EXPECT_EQ(r.out, "{\"file\": \"" + hex.string() +
                         "\", \"processor\": null, \"records\": 2, "
                         "\"block_copy\": \"" +
                         copy +
                         "\", \"address_first\": null, \"address_last\": null, "
                         "\"data_bytes\": null, \"sendable\": true, \"problems\": []}\n");
    // Two data lines of 16 bytes fill addresses 0 to 31. JSON gives them as decimal numbers, where
    // the plain output writes eight hex digits.
    const fs::path image = dir.Write("image.hex", IntelHexData(2) + ";PIC18F4550\n");
    r = Flash({"scan", "--json", image.string()});
    EXPECT_NE(r.out.find("\"address_first\": 0, \"address_last\": 31, \"data_bytes\": 32, "
                         "\"sendable\": true"),
              std::string::npos)
        << r.out;

    // A block file needs no block copy, so the field is null; the plain output leaves the line out
    // in the same case.
    const fs::path bin = dir.Write("fw2.bin", std::string(100, 'x'));
    r = Flash({"scan", "--json", bin.string()});
    EXPECT_NE(r.out.find("\"block_copy\": null"), std::string::npos);

    // A value that does not exist is null; the plain output keeps the window's texts.
    struct Case {
        const char* name;
        std::string content;
        std::string json; // processor and records
        std::string plain;
    };
    // In short.bin the wrapped count of 4294967295 still appears in the plain output, while JSON
    // turns it into null, so that no reader takes it for a real number of records.
    for (const Case& c :
         {Case{"pic.hex", "A\nB\n;PIC18F4550\n", "\"processor\": \"PIC18F4550\", \"records\": 2",
               "Processor: PIC18F4550\nRecords: 2\n"},
          Case{"short.bin", "A\nB\n", "\"processor\": null, \"records\": null",
               "Processor: No processor found in file\nRecords: 4294967295\n"}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.Write(c.name, c.content);
        r = Flash({"scan", "--json", file.string()});
        EXPECT_NE(r.out.find(c.json), std::string::npos) << r.out;
        r = Flash({"scan", file.string()});
        // Compared from the start only, because a line file goes on with the line about its copy.
        EXPECT_EQ(r.out.rfind(c.plain, 0), 0u) << r.out;
    }

    // Quiet: nothing on success; on failure only the error.
    r = Flash({"-q", "scan", hex.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    r = Flash({"--quiet", "scan", (dir.path() / "missing.hex").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no such file"), std::string::npos);
}

TEST_F(FlashCommand, QuietSendPrintsNoProgressButTheErrors) {
    SimulatedController controller;
    const std::string port = PortOf(controller);
    Result r = Flash({"-q", "send", "--port", port, dir.Write("fw.hex", "A\nB\nC\n").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The controller reads at its own pace after the port is closed.
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    // The last line, C, is not sent, although it is no processor record.
    EXPECT_EQ(controller.Received(), "A\nB\n");

    UseFastStallClock();
    r = Flash({"-q", "send", "--port", "ttyNoSuchPort5", dir.Write("g.hex", "A\nB\n").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Position 0 is demanded, so nothing may stand ahead of the error, not even part of a progress
    // line.
    EXPECT_EQ(r.err.rfind("Could not open port\nError: 2\nThe controller was unplugged or "
                          "rebooted: scan for it again.\n",
                          0),
              0u);
    EXPECT_EQ(r.err.find("Line #"), std::string::npos);
}

TEST_F(FlashCommand, UsageHelpAndVersion) {
    Result r = Flash({});
    EXPECT_EQ(r.status, 2);
    // Exactly one newline: a usage error is a single line, not the whole help text.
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
    EXPECT_NE(r.out.find("Exit status: 0 when"), std::string::npos);
    EXPECT_NE(r.out.find("2 for a usage error"), std::string::npos);
}

TEST_F(FlashCommand, PortArgumentMustNameATerminalUnderDev) {
    SimulatedController controller;
    const std::string pts = PortOf(controller);
    const fs::path file = dir.Write("fw.hex", "A\nB\n;PIC\n");
    std::string sent;
    // The bare name, the full path and the Windows device form must all lead to the same terminal.
    // One controller takes all three transfers, so its bytes add up to 3 times 4, which is 12.
    for (const std::string& form : {pts, "/dev/" + pts, "\\\\.\\" + pts}) {
        SCOPED_TRACE(form);
        const Result r = Flash({"send", "-p", form, file.string()});
        EXPECT_EQ(r.status, 0);
        sent += "A\nB\n";
    }
    ASSERT_TRUE(controller.WaitForBytes(sent.size(), 30s));

    // A link under /dev that leads elsewhere, when this user may make one.
    const fs::path link = "/dev/qvx-flash-test-link";
    // Creating a link in /dev usually takes special rights. With the error code the call does not
    // throw, and its case is simply left out below when the link could not be made.
    std::error_code ec;
    fs::create_symlink(dir.Write("plain", "not a port"), link, ec);
    struct Case {
        std::string port;
        int status;
        const char* problem;
    };
    // Status 2 is for a name that is wrong as it is written, and status 1 for a proper name that
    // turns out to lead to something else: null is a character device but no terminal, and shm is
    // no device at all.
    std::vector<Case> cases = {
        {"../etc/passwd", 2, "not a port name"},
        {"pts/../null", 2, "not a port name"},
        {"/tmp/ttyACM0", 2, "not a port under /dev"},
        {"/dev/../tmp/x", 2, "not a port name"},
        {"null", 1, "not a serial port"},
        {"/dev/shm", 1, "not a character device"},
        // Named back escaped, on the message's one line.
        {"/tmp/tty\x1b]0;t\x07\n", 2, "--port /tmp/tty\\x1b]0;t\\x07\\n: not a port under /dev\n"}};
    if (!ec) {
        cases.push_back({link.filename().string(), 1, "leads out of /dev"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const Result r = Flash({"send", "--port", c.port, file.string()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
        EXPECT_EQ(r.out, ""); // refused before the scan, so before anything is sent
    }
    // Also given the error code, since the link may never have been made.
    fs::remove(link, ec);
    // An empty name is a usage error; it does not count as a missing option, which would start a
    // search for the controller.
    const Result empty = Flash({"send", "--port", "", file.string()});
    EXPECT_EQ(empty.status, 2);
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    // Still only the bytes of the three good transfers, so none of the refused names led to a
    // send.
    EXPECT_EQ(controller.Received(), sent);
}

TEST_F(FlashCommand, SigintAndSigtermStopTheTransferAndClosePortProperly) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        SimulatedController controller;
        controller.Hold(); // never released
        // Once the transfer holds the port.
        std::thread stop([signal, &controller] {
            // By default either signal ends the process, which here is the whole test program. It
            // is therefore sent only once the command is at work and has the port open.
            WaitUntil([&] { return controller.Opens() == 1; });
            ::kill(::getpid(), signal);
        });
        const Result r =
            Flash({"send", "--port", PortOf(controller), dir.Write("fw.hex", "A\nB\n").string()});
        stop.join();
        // The shell's convention for a run ended by a signal: 130 for SIGINT, which is 2, and 143
        // for SIGTERM, which is 15.
        EXPECT_EQ(r.status, 128 + signal);
        EXPECT_NE(r.out.find(Failed), std::string::npos);
        EXPECT_NE(r.err.find(signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"),
                  std::string::npos);
        EXPECT_TRUE(PortReleased(controller));
    }
}

TEST_F(FlashCommand, AMessageOnATerminalStartsOnALineOfItsOwn) {
    // Standard error is a real terminal, raw so that its bytes arrive as written.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A failed assertion returns from the test at once, so these stand ahead of the threads: a
    // thread object destroyed before it is joined ends the whole program.
    ASSERT_GE(master, 0);
    // The other side of a pseudo-terminal can be opened only after its access has been granted and
    // its lock taken off, in that order.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    // In its normal mode the terminal would turn each newline into a carriage return and a
    // newline, and the search for the two-line error message below would miss it.
    termios tio{};
    ::tcgetattr(terminal, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(terminal, TCSANOW, &tio);
    std::FILE* err = ::fdopen(terminal, "w");
    std::mutex shownMutex;
    std::string shown;
    std::thread reader([&] {
        char bytes[4096];
        // On Linux, reading this side fails once the last descriptor of the other side is closed,
        // so the loop ends on -1 as well as on 0.
        for (ssize_t n; (n = ::read(master, bytes, sizeof bytes)) > 0;) {
            std::lock_guard lock(shownMutex);
            shown.append(bytes, static_cast<std::size_t>(n));
        }
    });
    const auto waitUntilShown = [&](const std::string& text) {
        WaitUntil([&] {
            std::lock_guard lock(shownMutex);
            return shown.find(text) != std::string::npos;
        });
    };

    // The controller holds the line before the loader opens it, and hangs up once the
    // loader has set the port up and shown its progress line: the transfer is then waiting
    // to write its first record, however slow the machine.
    SimulatedController controller;
    controller.Hold();
    const std::string port = PortOf(controller);
    const std::string file = dir.Write("fw.hex", "A\nB\nC\nD\n").string();
    std::FILE* out = std::fopen("/dev/null", "w");
    // The command runs on a thread of its own, because this one has to act on the controller in
    // the meantime. The thread uses port, file and both streams by reference, so they stay
    // untouched until it is joined.
    std::thread flash([&] {
        const char* argv[] = {"qvx-flash", "send", "--port", port.c_str(), file.c_str()};
        RunFlashCommand(5, argv, out, err);
    });
    // The baud rate shows that the port is set up, and the progress text that the line is on the
    // terminal. A hang-up before either would test a different failure, or leave no line for the
    // message to break into.
    WaitUntil([&] { return controller.LineBaud() == 9600; });
    waitUntilShown("Line #: 0");
    controller.HangUp();
    // The worker has failed and said so: the stall that follows need not take real time.
    waitUntilShown("Error: 5");
    UseFastStallClock();
    flash.join();
    std::fclose(out);
    // Closes the terminal's only descriptor, which lets the reader finish; joining the reader
    // first would wait without end.
    std::fclose(err);
    reader.join();
    ::close(master);

    const std::size_t progress = shown.find("Line #: ");
    const std::size_t message = shown.find("Error: 5\nTrying to send file");
    ASSERT_NE(progress, std::string::npos) << shown;
    ASSERT_NE(message, std::string::npos) << shown;
    EXPECT_LT(progress, message);
    // The progress line is left open on a terminal, so the message has to end it before it starts.
    // With the progress line in front, there is a character before the message to look at.
    EXPECT_EQ(shown[message - 1], '\n') << shown;
}

TEST_F(FlashCommand, AClosedOutputNeverEndsATransfer) {
    SimulatedController controller;
    std::string content;
    for (int i = 0; i < 40; ++i) {
        content += "R" + std::to_string(i) + "\n";
    }
    // The processor line is added to the file only, so content remains exactly what the controller
    // should receive.
    const fs::path file = dir.Write("fw.hex", content + ";PIC\n");
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    ::close(output[0]); // as "| head" does once it has what it wants
    // A write to a pipe that nobody reads raises SIGPIPE, which by default ends the process. The
    // program therefore runs as a child, where that would show in its wait status and not take the
    // test program with it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        // The exec call returns only when it fails. The child then leaves with 127, which the
        // parent sees as a status other than 0, and skips the exit handlers of the test program it
        // was copied from.
        const std::string port = PortOf(controller);
        ::execl(QVX_FLASH_BINARY, "qvx-flash", "send", "--port", port.c_str(), file.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Asserted first, because the exit status means something only for a child that ended by
    // itself. A child ended by SIGPIPE stops the test here, with the signal's number in the
    // message.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(controller.WaitForBytes(content.size(), 30s));
    EXPECT_EQ(controller.Received(), content);
}

// The one check at the real 9600 baud: the installed tool, the sample firmware, and a
// controller whose firmware drains its buffer slower than its line carries.
TEST_F(FlashCommand, EndToEndAtTheRealRate) {
    SimulatedController::Options options;
    // At 9600 baud a byte takes ten bits with its start and stop bits, which makes 960 bytes a
    // second.
    options.lineBytesPerSecond = 960;
    options.receiveBufferBytes = 512;
    options.xoffAtBytes = 256;
    options.xonAtBytes = 128;
    // The buffer gains 960 - 700 = 260 bytes a second, so it reaches the XOFF mark of 256 after
    // about a second. The other 256 bytes leave about another second for the XOFF to take effect
    // before anything is lost.
    options.drainBytesPerSecond = 700;
    SimulatedController controller(options);
    const fs::path sample = fs::path(VELKAR_SAMPLES_DIR) / "demo.hex";
    const fs::path file = dir.path() / "demo.hex";
    // The scan writes its block copy beside the file, so the sample is copied and its own folder
    // stays as it was.
    fs::copy_file(sample, file);
    std::ifstream in(file);
    std::string wire;
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    // Needs a sample with at least one line, since an empty list has nothing to take off.
    lines.pop_back(); // the last record, the processor's, is not sent
    for (const std::string& l : lines) {
        wire += l + "\n";
    }
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        const std::string port = PortOf(controller);
        ::execl(QVX_FLASH_BINARY, "qvx-flash", "send", "--port", port.c_str(), file.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    std::string out;
    char buffer[256];
    // Ends only because the parent has closed its own write end; with that still open there would
    // be no end of file. The output is read before the wait, so the child cannot get stuck on a
    // full pipe.
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(out.find(Complete), std::string::npos);
    // Complete means the controller has every byte: nothing is still on its way.
    EXPECT_EQ(controller.Received(), wire);
    // Shows that the flow control worked: without a pause the buffer of 512 bytes would be full
    // after about two seconds.
    EXPECT_EQ(controller.BytesLost(), 0u);
}

TEST(ProgressLine, FitsTheTerminalAndNeverShowsNotANumber) {
    struct Case {
        std::uint32_t sent;
        std::uint32_t total;
        int columns;
    };
    // A total of 0 would give a division by zero, and 4000000000 times 100 does not fit in 32
    // bits. The widths of 20 and 200 try a terminal too narrow for the full line and one with room
    // to spare.
    for (const Case& c :
         {Case{0, 0, 80}, Case{5, 0, 50}, Case{123, 600, 50}, Case{600, 600, 50},
          Case{4000000000u, 4294967295u, 50}, Case{12, 600, 20}, Case{12, 600, 200}}) {
        SCOPED_TRACE(std::to_string(c.sent) + "/" + std::to_string(c.total) + " at " +
                     std::to_string(c.columns));
        ProgressLine progress(stderr, true, c.columns);
        const std::string line = progress.Compose(c.sent, c.total, c.columns);
        // Strictly shorter, so that a terminal of 20 columns gets at most 19 characters.
        EXPECT_LT(static_cast<int>(line.size()), c.columns);
        EXPECT_EQ(line.find("nan"), std::string::npos);
        EXPECT_EQ(line.find("inf"), std::string::npos);
        // However little room there is, the line still begins with the number of records sent.
        EXPECT_EQ(line.rfind("Line #: " + std::to_string(c.sent), 0), 0u);
    }
}

// A row with a unit's long name is cut to the terminal's width between characters, never
// inside one.
TEST(FitToTerminal, CutsBetweenCharactersOnly) {
    const std::string han = "\xe6\xbc\xa2"; // U+6F22, three bytes
    const std::string line = "a" + han + han + "b";
    // The text is 1 + 3 + 3 + 1 = 8 bytes, and one less than the given columns may be used,
    // counted in bytes. At 4 the 3 bytes allowed would cut into the first character, so only "a"
    // is left; at 8 the 7 allowed hold both; the whole text needs 9.
    for (const auto& [columns, fitted] :
         std::vector<std::pair<int, std::string>>{{3, "a"},
                                                  {4, "a"},
                                                  {5, "a" + han},
                                                  {6, "a" + han},
                                                  {7, "a" + han},
                                                  {8, "a" + han + han},
                                                  {9, "a" + han + han + "b"}}) {
        EXPECT_EQ(FitToTerminal(line, columns), fitted) << columns;
    }
}

// A device's product, serial number and USB port path are its own words: each row shows
// them escaped, on its one line; --json keeps them exactly.
TEST_F(FlashCommand, ListShowsEachDevicesWordsEscapedOnItsRowAndJsonKeepsThemExactly) {
    for (const HostileText& hostile : HostileTexts()) {
        SCOPED_TRACE(hostile.name);
        // The same text is used as product, as the serial part of the instance ID and as USB port,
        // so one row tests all three places.
        devices->SetDevices({{hostile.text, L"USB Serial Device (ttyACM3)",
                              L"USB\\VID_1D6B&PID_0104\\" + hostile.text, hostile.text}});
        Result r = Flash({"list"});
        // The port is listed, but a product with this text is not taken for a controller, so the
        // status is that of nothing found.
        EXPECT_EQ(r.status, 1);
        const std::string shown = NarrowForLocale(hostile.shown);
        EXPECT_EQ(r.out, "Port: Could not locate a Velkar controller. Please connect one and try "
                         "again.\nController: not found\nSerial ports: 1\n  ttyACM3: " +
                             shown + "  serial " + shown + "  USB port " + shown + "\n");
        // Where char is signed, the bytes of UTF-8 characters are negative, and without the test
        // for c >= 0 they would be counted as control characters. Newlines are left out because
        // the rows end in them.
        EXPECT_EQ(
            std::count_if(r.out.begin(), r.out.end(),
                          [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
            0);

        // The debugger output names a controller by its friendly name.
        devices->SetDevices(
            {{L"QVX Bootloader", L"USB Serial Device " + hostile.text + L" (ttyACM3)"}});
        // The product now matches, and the text sits in the friendly name instead, ahead of the
        // port in brackets, which still has to be found after it.
        r = Flash({"--verbose", "list"});
        EXPECT_NE(r.err.find("USB Serial Device " + shown + " (ttyACM3)"), std::string::npos)
            << r.err;
        EXPECT_EQ(
            std::count_if(r.err.begin(), r.err.end(),
                          [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
            0);

        // The verbose run replaced the list, so the first device is put back for the JSON check.
        devices->SetDevices({{hostile.text, L"USB Serial Device (ttyACM3)",
                              L"USB\\VID_1D6B&PID_0104\\" + hostile.text, hostile.text}});
        r = Flash({"list", "--json"});
        const std::string kept = JsonQuoted(hostile.Kept());
        // The first newline is the last character, so one inside the device's words would fail
        // here.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1); // one line
        EXPECT_NE(r.out.find("{\"port\": \"ttyACM3\", \"product\": " + kept +
                             ", \"controller\": false, \"serial_number\": " + kept +
                             ", \"usb_port\": " + kept + "}"),
                  std::string::npos)
            << r.out;
    }
}

// A file's name and its processor text are its sender's words: scan shows them escaped,
// each on its line, and --json keeps them exactly; a refusal names the file escaped too.
TEST_F(FlashCommand, ScanShowsAFilesWordsEscapedAndJsonKeepsThemExactly) {
    struct Case {
        const char* name; // without ".hex"
        const char* shown;
        // Kept as wide text, since JSON has to give the name back exactly. A byte that is not text
        // is the exception and becomes U+FFFD here too.
        std::wstring inJson;
    };
    // The c1 literals are split because a hex escape takes in all the hex digits that follow:
    // unsplit, the 3 and the 1 would become part of the escape.
    for (const Case& c : {Case{"clear\x1b[2J", "clear\\x1b[2J", L"clear\x1b[2J"},
                          Case{"two\nlines", "two\\nlines", L"two\nlines"},
                          Case{"c1\xc2\x9b"
                               "31m",
                               "c1\\u009b31m",
                               L"c1\u009b"
                               L"31m"},
                          Case{"latin\xe9", "latin\xef\xbf\xbd", L"latin\uFFFD"}}) {
        SCOPED_TRACE(c.shown);
        const fs::path hex =
            dir.Write(std::string(c.name) + ".hex", "A\nB\n;PIC\x1b]0;owned\x07\n");
        const std::string folder = dir.path().string() + "/";
        Result r = Flash({"scan", hex.string()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Processor: PIC\\x1b]0;owned\\x07\nRecords: 2\nBlock copy: " + folder +
                             c.shown + ".bin\n");
        r = Flash({"scan", "--json", hex.string()});
        EXPECT_EQ(r.out, "{\"file\": " + JsonQuoted(WidenAnsi(folder) + c.inJson + L".hex") +
                             ", \"processor\": \"PIC\\u001b]0;owned\\u0007\", \"records\": 2, "
                             "\"block_copy\": " +
                             JsonQuoted(WidenAnsi(folder) + c.inJson + L".bin") +
                             ", \"address_first\": null, \"address_last\": null, "
                             "\"data_bytes\": null, \"sendable\": true, \"problems\": []}\n");
        r = Flash({"scan", folder + c.name + ".missing.hex"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("qvx-flash: " + folder + c.shown + ".missing.hex: ", 0), 0u) << r.err;
        // One newline in all, so the line break within the name "two\nlines" must have been
        // escaped.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // A copy that cannot be written names itself the same way.
        fs::remove(dir.path() / (std::string(c.name) + ".bin"));
        // The earlier scans left a copy under this name, which is why it is removed first. A
        // folder in its place cannot be opened for writing, whatever rights the user has, so the
        // write is bound to fail.
        fs::create_directory(dir.path() / (std::string(c.name) + ".bin"));
        r = Flash({"scan", hex.string()});
        EXPECT_EQ(r.err,
                  "qvx-flash: block copy not written: " + folder + c.shown + ".bin: is a folder\n");
    }
}
