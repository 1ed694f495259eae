#include "../../station/Station.h"
#include "../../cli/Commands.h"
#include "../../cli/FlashCommand.h"
#include "../../cli/StationTable.h"
#include "../../discovery/UsbSerialPorts.h"
#include "../../platform/services/escaped_text.h"
#include "../../platform/services/sha256.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/linux/simulated_usb_devices.h"
#include "../../platform/windows/serial_port.h"
#include "../../station/StationLog.h"
#include "../../station/StationLogReader.h"
#include "../../station/StationUnits.h"
#include "../../station/TransferReport.h"
#include "simulator/SimulatedController.h"
#include "support/BusyCores.h"
#include "support/HostileTexts.h"
#include "support/IntelHex.h"
#include "support/LoaderTest.h"
#include "support/NumberedRecords.h"
#include "support/PortReleased.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Complete is the whole message of a plain success. Failed is the last line of a failure's
// message, so the tests build the expected text as the reason, a line feed and then this.
const std::string Complete = "Programming Complete: Controller should reboot.";
const std::string Failed = "Programming Failed: Scan for the controller and try again.";

// Narrows character by character, which holds for names in ASCII such as pts/5.
std::string PortOf(const SimulatedController& controller) {
    const std::wstring name = controller.PortName();
    return std::string(name.begin(), name.end());
}

// A controller at the end of a real 9600-baud line, whose firmware drains its buffer
// slower than the line carries and guards it with XOFF.
SimulatedController::Options At9600() {
    SimulatedController::Options options;
    // 9600 baud at ten bits a byte is 960 bytes a second. Draining 800 of them leaves 160 a second
    // to pile up, so the 256 bytes of the XOFF mark are reached after about 1.6 seconds of steady
    // sending, with another 256 bytes of buffer left for what is still under way. A sender that
    // ignores XOFF would therefore lose bytes on a long file.
    options.lineBytesPerSecond = 960;
    options.receiveBufferBytes = 512;
    options.xoffAtBytes = 256;
    options.xonAtBytes = 128;
    options.drainBytesPerSecond = 800;
    return options;
}

// One line of the station's log: a flat JSON object of texts and numbers.
std::map<std::string, std::string> ParseFlatJson(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    // Expects `at` on an opening quote and leaves it just past the closing one; the loop below
    // counts on both. Of the escapes just \n is translated, and another escaped character stands
    // for itself, which fits \" and \\. A test whose texts need more than that reads the log with
    // ReadStationLog.
    const auto text = [&]() {
        std::string value;
        ++at; // the opening quote
        while (at < line.size() && line[at] != '"') {
            if (line[at] == '\\') {
                const char e = line[++at];
                value += e == 'n' ? '\n' : e;
            } else {
                value += line[at];
            }
            ++at;
        }
        ++at;
        return value;
    };
    // What is not in braces gives an empty map, so a torn or foreign line shows up in the callers
    // as a missing field or a wrong number of fields.
    if (line.empty() || line.front() != '{' || line.back() != '}') {
        return fields;
    }
    at = 1;
    while (at < line.size() && line[at] == '"') {
        const std::string name = text();
        at += 2; // ": "
        if (line[at] == '"') {
            fields[name] = text();
        } else {
            // A number runs up to the next comma or the closing brace and is kept as text: from
            // "records_sent": 30, comes "30". The tests compare with strings for that reason.
            const std::size_t end = line.find_first_of(",}", at);
            fields[name] = line.substr(at, end - at);
            at = end;
        }
        if (line.compare(at, 2, ", ") == 0) {
            at += 2;
        }
    }
    return fields;
}

// Returns the lines that a line feed ends; a last piece without one is left out, so "a\nb" gives
// just "a". Callers that take back() need at least one whole line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// A later record of the same port replaces the earlier one. The size of the map is therefore the
// number of different ports in the log and not the number of its lines.
std::map<std::string, std::map<std::string, std::string>> LogByPort(const fs::path& log) {
    std::map<std::string, std::map<std::string, std::string>> records;
    for (const std::string& line : Lines(ReadBytes(log))) {
        auto fields = ParseFlatJson(line);
        records[fields["port"]] = fields;
    }
    return records;
}

// qvx-flash run as a process of its own, as a person or a script runs it.
class Flash {
public:
    Flash(const std::vector<std::string>& args, const fs::path& dir, const std::string& name)
        : outFile(dir / (name + ".out")), errFile(dir / (name + ".err")) {
        // The child sends its two outputs to files, not pipes, so a program that prints a lot does
        // not block while the test is busy elsewhere. If the program cannot be run, the child ends
        // with 127 through _exit, which runs none of the test's own clean-up in the child.
        pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>("qvx-flash")};
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            // execv needs the null pointer at the end of the list. The strings still belong to
            // `args`, which outlives the call, since all of this happens inside the constructor.
            argv.push_back(nullptr);
            ::execv(QVX_FLASH_BINARY, argv.data());
            ::_exit(127);
        }
    }
    void Signal(int signal) { ::kill(pid, signal); }
    // The exit status; -1 when it had not ended after a minute, and was ended then.
    int Wait() {
        // 6000 looks 10 ms apart make the minute. Death by a signal is given as 128 plus its
        // number, as a shell does: SIGTERM is 15 and gives 143. Call this once, and Signal before
        // it, because after the child has been waited for its process number no longer belongs to
        // it.
        int status = 0;
        for (int i = 0; i < 6000; ++i) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    // Whole once Wait has returned; before that the program may still be writing.
    std::string Out() const { return ReadBytes(outFile); }
    std::string Err() const { return ReadBytes(errFile); }

private:
    fs::path outFile;
    fs::path errFile;
    pid_t pid;
};

// What the controller received is all it gets once the port is closed and read out.
bool AllRead(const SimulatedController& controller) {
    return WaitUntil([&] { return controller.PortClosedAndAllRead(); });
}

// `count` controllers at 9600 baud, each added to `args` as a port of the fixture.
std::vector<std::unique_ptr<SimulatedController>> Fixture(int count,
                                                          std::vector<std::string>& args) {
    std::vector<std::unique_ptr<SimulatedController>> controllers;
    for (int i = 0; i < count; ++i) {
        // Held by pointer, so that a growing vector moves the pointers and leaves the controllers
        // where they are. The ports are added to the end of `args`, so callers add the log option
        // and the file afterwards.
        controllers.push_back(std::make_unique<SimulatedController>(At9600()));
        args.insert(args.end(), {"--port", PortOf(*controllers.back())});
    }
    return controllers;
}

// Every part has a fixed width and the largest unit comes first, so comparing two such texts as
// strings compares the times. The tests of order rely on this.
const std::regex Timestamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

} // namespace

TEST(Station, EightControllersAtOnceEachGetsExactlyTheFile) {
    // More than a pseudo-terminal holds (about 20 KB) for each controller, each slower
    // than the loader, with both cores busy with other work.
    const BusyCores busy;
    TempDir dir;
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(2100, &wire));
    std::vector<std::string> args{"station"};
    const auto controllers = Fixture(8, args);
    const fs::path log = dir.path() / "station.jsonl";
    args.insert(args.end(), {"--log", log.string(), file.string()});
    Flash station(args, dir.path(), "station");
    ASSERT_EQ(station.Wait(), 0) << station.Err();
    EXPECT_EQ(Lines(station.Out()).back(), "8 complete, 0 failed");
    for (const auto& controller : controllers) {
        SCOPED_TRACE(PortOf(*controller));
        ASSERT_TRUE(AllRead(*controller));
        // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of tens of kilobytes
        // for each controller.
        EXPECT_TRUE(controller->Received() == wire);
        EXPECT_EQ(controller->BytesLost(), 0u);
        EXPECT_EQ(controller->Opens(), 1);
    }
    // At once: every transfer had started before any had ended.
    const auto records = LogByPort(log);
    ASSERT_EQ(records.size(), 8u);
    std::string lastStart;
    // Greater as text than a timestamp of any year that starts with 2, so the first record
    // replaces it; the empty lastStart is likewise less than every timestamp. If the latest start
    // is before the earliest end, there was a moment at which all eight were running.
    std::string firstEnd = "9";
    for (const auto& [port, fields] : records) {
        EXPECT_EQ(fields.at("result"), "complete");
        lastStart = std::max(lastStart, fields.at("started"));
        firstEnd = std::min(firstEnd, fields.at("ended"));
    }
    EXPECT_LT(lastStart, firstEnd);
}

// Five ports on one station: three good, one that never reads and one that hangs up after 200
// bytes. The station must end with 1 although most units are done, and what goes wrong on one port
// must not lengthen or spoil the work on another.
TEST(Station, AStalledAndAHungUpControllerFailAloneWhileTheOthersComplete) {
    TempDir dir;
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(60, &wire));
    std::vector<std::string> args{"station"};
    const auto good = Fixture(3, args);
    SimulatedController held(At9600());
    held.Hold(); // for good
    SimulatedController::Options hangs = At9600();
    hangs.hangUpAfterBytes = 200;
    SimulatedController hangsUp(hangs);
    const fs::path log = dir.path() / "station.jsonl";
    args.insert(args.end(), {"--port", PortOf(held), "--port", PortOf(hangsUp), "--log",
                             log.string(), file.string()});
    Flash station(args, dir.path(), "station");
    EXPECT_EQ(station.Wait(), 1);
    EXPECT_EQ(Lines(station.Out()).back(), "3 complete, 2 failed");

    const auto records = LogByPort(log);
    ASSERT_EQ(records.size(), 5u);
    const auto& stalled = records.at(PortOf(held));
    EXPECT_EQ(stalled.at("result"), "failed");
    EXPECT_EQ(stalled.at("records_sent"), "0");
    EXPECT_EQ(stalled.at("message"), "Timeout while sending data from Line: 0\nof file: " +
                                         file.string() + ".\n" + Failed);
    const auto& hungUp = records.at(PortOf(hangsUp));
    EXPECT_EQ(hungUp.at("result"), "failed");
    // Just the beginning is compared, since the number after pts/ differs from run to run; rfind
    // with position 0 finds the text at the start or not at all.
    EXPECT_EQ(hungUp.at("message").rfind("Error: 5\nTrying to send file to USB device on: pts/", 0),
              0u);
    for (const auto& controller : good) {
        SCOPED_TRACE(PortOf(*controller));
        ASSERT_TRUE(AllRead(*controller));
        EXPECT_TRUE(controller->Received() == wire);
        const auto& fields = records.at(PortOf(*controller));
        EXPECT_EQ(fields.at("result"), "complete");
        // Not held up by the one that stalls.
        EXPECT_LT(fields.at("ended"), stalled.at("ended"));
    }
    // The controller is still held here, so the port must have been let go although its bytes were
    // not read.
    EXPECT_TRUE(PortReleased(held));
}

TEST(Station, SigintAndSigtermStopEveryTransferAndReleaseEveryPort) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        std::string wire;
        // Far more than can go out between the first bytes and the signal on the slowest
        // machine: 4,000 records take 50 s to controllers that drain 800 bytes a second.
        const fs::path file = dir.Write("fw.hex", NumberedRecords(4000, &wire));
        std::vector<std::string> args{"station"};
        const auto controllers = Fixture(3, args);
        const fs::path log = dir.path() / "station.jsonl";
        args.insert(args.end(), {"--log", log.string(), file.string()});
        Flash station(args, dir.path(), "station");
        for (const auto& controller : controllers) {
            ASSERT_TRUE(controller->WaitForBytes(100, 10s));
        }
        station.Signal(signal);
        EXPECT_EQ(station.Wait(), 128 + signal);
        EXPECT_EQ(Lines(station.Out()).back(), "0 complete, 0 failed, 3 stopped");
        const auto records = LogByPort(log);
        ASSERT_EQ(records.size(), 3u);
        for (const auto& controller : controllers) {
            SCOPED_TRACE(PortOf(*controller));
            const auto& fields = records.at(PortOf(*controller));
            EXPECT_EQ(fields.at("result"), "stopped");
            const std::size_t sent = std::stoul(fields.at("records_sent"));
            EXPECT_GT(sent, 0u);
            EXPECT_LT(sent, 4000u);
            EXPECT_NE(fields.at("message").find("stopped by SIGTERM after"), std::string::npos);
            EXPECT_TRUE(PortReleased(*controller));
        }
    }
}

TEST(Station, TheLogHoldsEveryFieldAndStationsShareItWithoutTearingALine) {
    TempDir dir;
    std::string wire;
    // A user's folder whose name is not ASCII.
    const fs::path file =
        dir.Write("M\xc3\xbcller \xe5\xbc\xa0\xe4\xbc\x9f \xf0\x9f\x9a\x80/MAIN.hex",
                  NumberedRecords(30, &wire));
    const fs::path log = dir.path() / "\xe6\x97\xa5\xe5\xbf\x97.jsonl";
    // A line that is there beforehand shows that the stations add to the log and do not start it
    // anew. With two records from either station the log then has 1 + 2 + 2 = 5 lines.
    dir.Write(log.filename().string(), "{\"earlier\": 1}\n");
    SimulatedController a(At9600()), b(At9600()), c(At9600());
    const auto before = std::chrono::system_clock::now();
    Flash first(
        {"station", "--port", PortOf(a), "--port", PortOf(b), "--log", log.string(), file.string()},
        dir.path(), "first");
    Flash second({"station", "--port", PortOf(c), "--port", "ttyNoSuchPort4", "--log", log.string(),
                  file.string()},
                 dir.path(), "second");
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_EQ(second.Wait(), 1);
    const auto after = std::chrono::system_clock::now();

    const std::vector<std::string> lines = Lines(ReadBytes(log));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "{\"earlier\": 1}");
    const std::string sha256 = *Sha256OfFile(WidenAnsi(file.string()));
    // Gives the first 19 characters of a log timestamp, down to the second. Both sides are
    // compared at that length: with `before` at 05.900 and a start at 05.950 both read 05, so the
    // comparison holds, and the milliseconds cannot upset it.
    const auto stamp = [](std::chrono::system_clock::time_point t) {
        const std::time_t s = std::chrono::system_clock::to_time_t(t);
        std::tm utc{};
        gmtime_r(&s, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
        return std::string(text);
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        auto fields = ParseFlatJson(lines[i]);
        ASSERT_EQ(fields.size(), 11u);
        // Two processes write at the same time, so the order of their lines is not fixed. What a
        // line should hold is decided by its own port.
        const bool missing = fields["port"] == "ttyNoSuchPort4";
        EXPECT_EQ(fields["unit"], fields["port"]); // a port of no USB device is its own unit
        EXPECT_EQ(fields["usb_port"], "");
        EXPECT_EQ(fields["file"], file.string());
        EXPECT_EQ(fields["sha256"], sha256);
        EXPECT_EQ(fields["records_total"], "30");
        // The port that could not be opened still has the total of 30 in its record, with 0 sent.
        EXPECT_EQ(fields["records_sent"], missing ? "0" : "30");
        EXPECT_EQ(fields["result"], missing ? "failed" : "complete");
        EXPECT_EQ(fields["message"],
                  missing ? "Could not open port\nError: 2\nThe controller was unplugged or "
                            "rebooted: scan for it again.\n" +
                                Failed
                          : Complete);
        EXPECT_TRUE(std::regex_match(fields["started"], Timestamp));
        EXPECT_TRUE(std::regex_match(fields["ended"], Timestamp));
        EXPECT_LE(fields["started"], fields["ended"]);
        EXPECT_GE(fields["started"].substr(0, 19), stamp(before));
        EXPECT_LE(fields["ended"].substr(0, 19), stamp(after));
    }
    for (const SimulatedController* controller : {&a, &b, &c}) {
        ASSERT_TRUE(AllRead(*controller));
        EXPECT_TRUE(controller->Received() == wire);
    }

    // A log that cannot be written is refused before any port is opened.
    SimulatedController untouched;
    Flash refused(
        {"station", "--port", PortOf(untouched), "--log", dir.path().string(), file.string()},
        dir.path(), "refused");
    // The path given as the log is a folder, which cannot be opened for writing. The controller's
    // count of opens, still 0, shows that this was found before the port was touched.
    EXPECT_EQ(refused.Wait(), 1);
    EXPECT_NE(refused.Err().find("--log " + dir.path().string() + ": cannot be written"),
              std::string::npos);
    EXPECT_EQ(untouched.Opens(), 0);
}

TEST(Station, RefusesAFileThatCannotBeSentWholeAndABadPortBeforeAnythingStarts) {
    TempDir dir;
    SimulatedController controller;
    // The status tells two kinds of refusal apart: 1 for a file that cannot be sent whole, 2 for
    // arguments that are wrong in themselves.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* problem;
    };
    const std::string good = dir.Write("fw.hex", "A\nB\n").string();
    for (const Case& c :
         {Case{{"--port", PortOf(controller),
                dir.Write("long.hex", "A\n" + std::string(120, 'L') + "\n").string()},
               1,
               "line 2 is longer than 99 characters"},
          Case{{"--port", PortOf(controller), dir.Write("empty.hex", "").string()}, 1, "empty"},
          Case{{"--port", PortOf(controller),
                dir.Write("cut.hex", IntelHexData(30).substr(0, 30 * 44)).string()},
               1,
               "qvx-flash: the file ends at line 30 without an end-of-file record: it was cut "
               "short (the file is damaged); the file cannot be sent whole\n"},
          Case{{"--port", PortOf(controller), "--port", "../etc/passwd", good},
               2,
               "not a port name"},
          Case{{"--port", PortOf(controller), "--port", "/dev/" + PortOf(controller), good},
               2,
               "the port is given twice"},
          Case{{"--port", "", good}, 2, "--port needs a port name"},
          Case{{"--count", "0", good}, 2, "--count: N must be 1 or more (see qvx-flash --help)"},
          Case{{"--count", "-3", good}, 2, "--count: N must be 1 or more"},
          Case{{"--reboot-window", "0", good},
               2,
               "--reboot-window: SECONDS must be a number more than 0, such as 15 or 2.5"},
          Case{{"--reboot-window", "soon", good}, 2, "--reboot-window: SECONDS must be"}}) {
        SCOPED_TRACE(c.problem);
        std::vector<std::string> args{"station"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Flash station(args, dir.path(), "station");
        EXPECT_EQ(station.Wait(), c.status);
        EXPECT_NE(station.Err().find(c.problem), std::string::npos) << station.Err();
    }
    EXPECT_EQ(controller.Opens(), 0);
}

namespace {

// The station in this process, over a simulated USB device list, its events read as
// they come.
class StationOverUsbList : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLoaderState();
        UseUsbDeviceSource(devices);
        SetStationProgramForTesting(QVX_FLASH_BINARY);
        int fds[2];
        // The station writes its events into one end as into its error stream, and the thread
        // below empties the other, so the station is not held up by a full pipe while the test
        // waits for something else.
        ASSERT_EQ(::pipe(fds), 0);
        eventsRead = fds[0];
        events = ::fdopen(fds[1], "w");
        reader = std::thread([this] {
            char chunk[512];
            // Runs until read gives 0, which happens once the writing end is closed. The text is
            // added under the lock and the waiting test is woken after each piece, as an event may
            // arrive in parts.
            for (ssize_t n; (n = ::read(eventsRead, chunk, sizeof chunk)) > 0;) {
                std::lock_guard lock(mutex);
                eventText.append(chunk, static_cast<std::size_t>(n));
                arrived.notify_all();
            }
        });
    }
    void TearDown() override {
        // Closing the writing end comes first, since it is what ends the reader's loop; joining
        // before it would wait without end. The reading end is closed after the join, when the
        // thread no longer uses it.
        if (events != nullptr) {
            std::fclose(events);
        }
        reader.join();
        ::close(eventsRead);
        SetStationProgramForTesting("");
        UseUsbDeviceSource(nullptr);
    }
    // The station's table goes to `err` when given, else to the events' pipe.
    std::future<int> Start(std::vector<std::string> args, std::FILE* err = nullptr) {
        // The arguments are taken into the lambda by value, because the station runs on after
        // Start has returned and argv points into these strings. `summary` is set on the station's
        // thread, so read it after the future is ready.
        return std::async(std::launch::async, [this, args, err] {
            std::vector<const char*> argv{"qvx-flash", "station"};
            for (const std::string& a : args) {
                argv.push_back(a.c_str());
            }
            char* outText = nullptr;
            std::size_t outSize = 0;
            std::FILE* out = open_memstream(&outText, &outSize);
            const int status = RunFlashCommand(static_cast<int>(argv.size()), argv.data(), out,
                                               err != nullptr ? err : events);
            // The text of a memory stream is complete, and its pointer and size are final, once
            // the stream is closed. The buffer then belongs to this code, which frees it after
            // taking its text.
            std::fclose(out);
            summary = std::string(outText, outSize);
            std::free(outText);
            return status;
        });
    }
    // What the next station shows is then all there is.
    void ForgetEvents() {
        // Call this before Start when a test runs more than one station: the text adds up, and
        // WaitForEvent would otherwise be satisfied at once by the same words of the round before.
        std::lock_guard lock(mutex);
        eventText.clear();
    }
    bool WaitForEvent(const std::string& text) {
        // Looks at everything since the last ForgetEvents, so an event that came before the call
        // counts too. Waiting a second time for the same text therefore returns at once and does
        // not show that it came again.
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 20s,
                                [&] { return eventText.find(text) != std::string::npos; });
    }
    std::size_t Count(const std::string& text) {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (std::size_t at = 0; (at = eventText.find(text, at)) != std::string::npos; ++at) {
            ++n;
        }
        return n;
    }
    // Makes a record in the form of a Windows device list: the port stands in brackets in the
    // friendly name, and the serial number is the last part of the instance id. Without a serial
    // number that part is one with ampersands, such as 6&2A7B&0&1-4, from which no serial number
    // is read.
    static UsbDeviceRecord Controller(const SimulatedController& c, const std::wstring& serial,
                                      const std::wstring& location) {
        return {L"QVX Controller", L"USB Serial Device (" + c.PortName() + L")",
                serial.empty() ? L"USB\\VID_1D6B&PID_0104\\6&2A7B&0&" + location
                               : L"USB\\VID_1D6B&PID_0104\\" + serial,
                location};
    }

    std::shared_ptr<SimulatedUsbDevices> devices = std::make_shared<SimulatedUsbDevices>();
    TempDir dir;
    std::FILE* events = nullptr;
    int eventsRead = -1;
    std::thread reader;
    // Guards eventText, which the reader's thread adds to while the test searches it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::string eventText;
    std::string summary;
};

} // namespace

namespace {

// Steps `station` as a front end does until it has finished, for up to 30 seconds.
bool RunsToItsEnd(Station& station) {
    // The test's own thread drives the station here, so it can look at Present between two steps
    // and know that no step came in between.
    return WaitUntil(
        [&] {
            station.Step();
            return station.Finished();
        },
        30s);
}

} // namespace

TEST_F(StationOverUsbList, PresentIsTheControllersInTheListAsOfTheLastStepAndNoneForAFixture) {
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(20, &wire));
    SimulatedController a, b, c;
    StationSetup setup;
    setup.program = WidenAnsi(QVX_FLASH_BINARY);
    setup.firmwarePath = WidenAnsi(file.string());
    setup.totalRecords = 20;
    setup.count = 2;
    Station station(setup);
    std::string problem;
    ASSERT_TRUE(station.Start(problem)) << problem;
    // Nothing has been read from the list before the first step, so nobody is present yet,
    // although Start has succeeded.
    EXPECT_TRUE(station.Present().empty());
    devices->SetDevices({Controller(a, L"QVX-A", L"1-2"), Controller(b, L"", L"1-3")});
    ASSERT_TRUE(WaitUntil([&] {
        station.Step();
        return station.Present().size() == 2;
    }));
    const PresentController atA{L"QVX-A", L"1-2", a.PortName()};
    const PresentController atB{L"", L"1-3", b.PortName()};
    const auto has = [&](const PresentController& controller) {
        const std::vector<PresentController>& present = station.Present();
        return std::find(present.begin(), present.end(), controller) != present.end();
    };
    EXPECT_TRUE(has(atA));
    EXPECT_TRUE(has(atB));
    // The list is read at a step, not before.
    devices->SetDevices({Controller(a, L"QVX-A", L"1-2")});
    EXPECT_TRUE(has(atB));
    ASSERT_TRUE(WaitUntil([&] {
        station.Step();
        return station.Present().size() == 1;
    }));
    EXPECT_TRUE(has(atA));
    // B has left the list, yet the station finishes with its count of 2: a transfer that has begun
    // runs to its end and is counted even if its unit is no longer listed.
    ASSERT_TRUE(RunsToItsEnd(station));

    // A fixture's ports are not watched: none is ever present.
    devices->SetDevices({Controller(c, L"QVX-C", L"1-4")});
    setup.fixture = {PortOf(c)};
    // A fixture ends when its own ports are done, so no count is given.
    setup.count = 0;
    Station fixture(setup);
    ASSERT_TRUE(fixture.Start(problem)) << problem;
    ASSERT_TRUE(WaitUntil(
        [&] {
            fixture.Step();
            EXPECT_TRUE(fixture.Present().empty());
            return fixture.Finished();
        },
        30s));
    EXPECT_EQ(fixture.Transfers().at(0).state, TransferStatus::State::Complete);
    // Although Present stays empty for a fixture, the USB port path is still looked up in the list
    // and kept with the transfer.
    EXPECT_EQ(fixture.Transfers().at(0).usbPort, L"1-4");
    for (const SimulatedController* controller : {&a, &b, &c}) {
        ASSERT_TRUE(AllRead(*controller));
        EXPECT_TRUE(controller->Received() == wire);
    }
}

// A port's name may pass to another device between the station's reading of the list
// and the transfer's open: each transfer of a watched unit is told which unit it is for,
// so that it can refuse another's port; a fixture's port is its slot, whoever is in it.
TEST_F(StationOverUsbList, EachTransferOfAWatchedUnitIsToldItsUnitAndAFixturesIsNot) {
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(20, &wire));
    const fs::path calls = dir.path() / "calls";
    // qvx-flash as the station runs it, with each call's arguments noted first.
    const fs::path program =
        dir.Write("noting-qvx-flash", "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" + calls.string() +
                                          "'\nexec '" + QVX_FLASH_BINARY + "' \"$@\"\n");
    // The station starts this script as its program, so it must be executable. The script ends in
    // exec, so the loader takes the place of the shell, under the same process number, and its
    // exit status reaches the station directly.
    fs::permissions(program, fs::perms::owner_all);
    SimulatedController a, b, c;
    StationSetup setup;
    setup.program = WidenAnsi(program.string());
    setup.firmwarePath = WidenAnsi(file.string());
    setup.totalRecords = 20;
    setup.count = 2;
    // The serial number begins with a dash on purpose. It reaches the transfer joined to its
    // option by an equals sign, as --serial-number=-7F, and so cannot be taken for an option of
    // its own.
    devices->SetDevices({Controller(a, L"-7F", L"1-2"), Controller(b, L"", L"1-3")});
    Station station(setup);
    std::string problem;
    ASSERT_TRUE(station.Start(problem)) << problem;
    ASSERT_TRUE(RunsToItsEnd(station));
    // In the list too: still it is the fixture's slot that counts.
    devices->SetDevices({Controller(c, L"QVX-C", L"1-4")});
    setup.fixture = {PortOf(c)};
    setup.count = 0;
    Station fixture(setup);
    ASSERT_TRUE(fixture.Start(problem)) << problem;
    ASSERT_TRUE(RunsToItsEnd(fixture));
    EXPECT_EQ(fixture.Transfers().at(0).usbPort, L"1-4");

    std::vector<std::string> lines = Lines(ReadBytes(calls));
    // The two transfers of the watched units may run at once, so their calls are noted in no fixed
    // order; both lists are sorted before they are compared.
    std::sort(lines.begin(), lines.end());
    const std::string send = "send --station-report --port ";
    // Three forms are expected: the USB port and serial number for A, the USB port alone for B,
    // which has no serial number, and neither for C. C's place in the list is known to the
    // station, but a fixture's transfer is not tied to it.
    std::vector<std::string> expected = {send + PortOf(a) + " --usb-port=1-2 --serial-number=-7F " +
                                             file.string(),
                                         send + PortOf(b) + " --usb-port=1-3 " + file.string(),
                                         send + PortOf(c) + " " + file.string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    for (const SimulatedController* controller : {&a, &b, &c}) {
        ASSERT_TRUE(AllRead(*controller));
        EXPECT_TRUE(controller->Received() == wire);
    }
}

TEST_F(StationOverUsbList, ControllersComeAndGoAndAUnitThatReturnsIsNotProgrammedTwice) {
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(20, &wire));
    const fs::path log = dir.path() / "log.jsonl";
    SimulatedController a, b, c;
    // A device with no friendly name and thus no port. It stays in the list throughout and must
    // neither be programmed nor count towards the three.
    const UsbDeviceRecord hub{L"USB Hub", std::nullopt, L"USB\\ROOT_HUB30\\4&1", L"1"};
    devices->SetDevices({hub, Controller(a, L"QVX-A1", L"1-2")});
    std::future<int> station = Start({"--count", "3", "--log", log.string(), file.string()});

    ASSERT_TRUE(WaitForEvent(": complete")) << eventText;
    // It reboots into its firmware: gone for a moment, then back, with B beside it.
    devices->SetDevices({hub});
    // Away until the station has looked at the list without it.
    ASSERT_TRUE(devices->WaitForReads(2, 10s));
    devices->SetDevices({hub, Controller(a, L"QVX-A1", L"1-2"), Controller(b, L"QVX-B2", L"1-3")});
    ASSERT_TRUE(WaitForEvent("QVX-A1: already done")) << eventText;
    ASSERT_TRUE(WaitForEvent("QVX-B2: complete")) << eventText;
    // A controller without a serial number is the unit of its USB port path.
    devices->SetDevices({hub, Controller(a, L"QVX-A1", L"1-2"), Controller(b, L"QVX-B2", L"1-3"),
                         Controller(c, L"", L"1-4")});
    ASSERT_EQ(station.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(station.get(), 0);
    // The return of A as already done is in neither figure: the sum counts transfers, of which
    // there were three.
    EXPECT_EQ(summary, "Processor: PIC18F4550\nRecords: 20\nBlock copy: " +
                           (dir.path() / "fw.bin").string() + "\n3 complete, 0 failed\n");
    EXPECT_EQ(a.Opens(), 1);
    for (const SimulatedController* controller : {&a, &b, &c}) {
        ASSERT_TRUE(AllRead(*controller));
        EXPECT_TRUE(controller->Received() == wire);
    }
    std::vector<std::string> units;
    for (const std::string& line : Lines(ReadBytes(log))) {
        units.push_back(ParseFlatJson(line)["unit"]);
    }
    // Each unit is plugged in after the one before has completed, so the order of the log is
    // fixed. The third has no serial number and goes by its USB port path. A's return after its
    // reboot adds no record.
    EXPECT_EQ(units, (std::vector<std::string>{"QVX-A1", "QVX-B2", "1-4"}));
    EXPECT_EQ(Count(": programming"), 3u);
}

TEST_F(StationOverUsbList, AUnitThatRebootsIsProgrammedOnceWithOrWithoutAgain) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again);
        std::string wire;
        const fs::path file = dir.Write("fw.hex", NumberedRecords(20, &wire));
        const fs::path log = dir.path() / ("reboot" + std::to_string(again) + ".jsonl");
        SimulatedController a, b;
        devices->SetDevices({Controller(a, L"QVX-A1", L"1-2")});
        // A window that no slow machine outruns between the end and the return.
        std::vector<std::string> args{"--count", "2",          "--reboot-window", "30",
                                      "--log",   log.string(), file.string()};
        if (again) {
            args.insert(args.begin(), "--again");
        }
        ForgetEvents();
        std::future<int> station = Start(args);
        ASSERT_TRUE(WaitForEvent("QVX-A1: complete")) << eventText;
        // "Programming Complete": it reboots into its firmware, back within a second.
        devices->SetDevices({});
        // Away until the station has looked at the list without it.
        ASSERT_TRUE(devices->WaitForReads(2, 10s));
        devices->SetDevices({Controller(a, L"QVX-A1", L"1-2")});
        ASSERT_TRUE(WaitForEvent("QVX-A1: already done")) << eventText;
        // The station has looked again: a transfer would have begun, had the return been
        // taken for a new plugging in.
        ASSERT_TRUE(devices->WaitForReads(2, 10s));
        devices->SetDevices({Controller(a, L"QVX-A1", L"1-2"), Controller(b, L"QVX-B2", L"1-3")});
        ASSERT_EQ(station.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(station.get(), 0);
        EXPECT_EQ(a.Opens(), 1);
        EXPECT_EQ(b.Opens(), 1);
        ASSERT_TRUE(AllRead(a));
        EXPECT_TRUE(a.Received() == wire);
        std::vector<std::string> units;
        for (const std::string& line : Lines(ReadBytes(log))) {
            units.push_back(ParseFlatJson(line)["unit"]);
        }
        EXPECT_EQ(units, (std::vector<std::string>{"QVX-A1", "QVX-B2"}));
    }
}

TEST_F(StationOverUsbList, AgainProgramsAUnitPluggedInAgainAfterItsRebootOrAfterTheWindow) {
    struct Case {
        const char* name;
        const char* window;
        bool rebootFirst; // its reboot return comes before it is plugged in again
    };
    for (const Case& c :
         {Case{"after its reboot", "30", true}, Case{"after the window", "0.3", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.Write("fw.bin", std::string(100, 'Q') + std::string(100, 'R'));
        SimulatedController a;
        devices->SetDevices({Controller(a, L"QVX-A1", L"1-2")});
        ForgetEvents();
        std::future<int> station =
            Start({"--again", "--count", "2", "--reboot-window", c.window, file.string()});
        ASSERT_TRUE(WaitForEvent("QVX-A1: complete")) << eventText;
        const auto outAndBack = [&] {
            devices->SetDevices({});
            // Away past the short window, and until the station has looked at the list
            // without it.
            std::this_thread::sleep_for(700ms);
            ASSERT_TRUE(devices->WaitForReads(2, 10s));
            devices->SetDevices({Controller(a, L"QVX-A1", L"1-2")});
        };
        if (c.rebootFirst) {
            outAndBack();
            ASSERT_TRUE(WaitForEvent("QVX-A1: already done")) << eventText;
            EXPECT_EQ(a.Opens(), 1);
        }
        outAndBack();
        ASSERT_EQ(station.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(station.get(), 0);
        EXPECT_EQ(a.Opens(), 2);
        ASSERT_TRUE(AllRead(a));
        EXPECT_EQ(a.Received(), std::string(100, 'Q') + "\n" + std::string(100, 'Q') + "\n");
        EXPECT_EQ(Count("QVX-A1: already done"), c.rebootFirst ? 1u : 0u);
    }
}

// While the first transfer still runs, the unit comes back under the same name and must not be
// started a second time on the same port. Once that transfer has failed, the unit that is still
// plugged in gets a new one without being unplugged again.
TEST_F(StationOverUsbList, AUnitPluggedInAgainBeforeItsFailedTransferEndsIsProgrammedAgain) {
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(60, &wire));
    SimulatedController a(At9600());
    devices->SetDevices({Controller(a, L"QVX-A1", L"1-2")});
    std::future<int> station = Start({"--count", "2", file.string()});
    ASSERT_TRUE(a.WaitForBytes(100, 10s));
    // Pulled and plugged in again while its transfer still waits on the line, which
    // gives up only after its stall time.
    a.Hold();
    devices->SetDevices({});
    ASSERT_TRUE(devices->WaitForReads(2, 10s));
    devices->SetDevices({Controller(a, L"QVX-A1", L"1-2")});
    ASSERT_TRUE(WaitForEvent("QVX-A1: failed")) << eventText;
    // Released after the failure has been shown. Earlier, the waiting transfer could have gone on
    // and completed, and there would be no failure to recover from.
    a.Release();
    ASSERT_EQ(station.wait_for(30s), std::future_status::ready);
    // The unit is programmed in the end, but a failed transfer stays in the result: --count 2 is
    // filled by one failed and one completed transfer, and the status is 1.
    EXPECT_EQ(station.get(), 1);
    EXPECT_EQ(Lines(summary).back(), "1 complete, 1 failed");
    EXPECT_EQ(a.Opens(), 2);
}

TEST_F(StationOverUsbList, UnitsSharingASerialNumberAreEachProgrammedOnce) {
    for (const int count : {2, 4}) {
        SCOPED_TRACE(count);
        std::string wire;
        const fs::path file = dir.Write("fw.hex", NumberedRecords(300, &wire));
        const fs::path log = dir.path() / ("shared" + std::to_string(count) + ".jsonl");
        std::vector<std::unique_ptr<SimulatedController>> controllers;
        std::vector<UsbDeviceRecord> records;
        for (int i = 0; i < count; ++i) {
            controllers.push_back(std::make_unique<SimulatedController>());
            // The units share the serial number and differ in the USB port path, 3-1, 3-2 and so
            // on, and they are all in the list when the station first reads it.
            records.push_back(
                Controller(*controllers.back(), L"BLANK", L"3-" + std::to_wstring(i + 1)));
        }
        ForgetEvents();
        devices->SetDevices(records);
        std::future<int> station =
            Start({"--count", std::to_string(count), "--log", log.string(), file.string()});
        ASSERT_EQ(station.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(station.get(), 0);
        std::set<std::string> usbPorts;
        for (const std::string& line : Lines(ReadBytes(log))) {
            auto fields = ParseFlatJson(line);
            EXPECT_EQ(fields["unit"], "BLANK");
            EXPECT_EQ(fields["result"], "complete");
            EXPECT_EQ(fields["message"],
                      "The serial number BLANK is not unique: this unit is told apart by its USB "
                      "port " +
                          fields["usb_port"] + ".\n" + Complete);
            usbPorts.insert(fields["usb_port"]);
        }
        // The set drops duplicates, so its size equals the count just when the log has a record
        // from every USB port. A unit that was passed over as already done would be missing here.
        EXPECT_EQ(usbPorts.size(), static_cast<std::size_t>(count));
        for (const auto& controller : controllers) {
            SCOPED_TRACE(PortOf(*controller));
            EXPECT_EQ(controller->Opens(), 1);
            ASSERT_TRUE(AllRead(*controller));
            EXPECT_TRUE(controller->Received() == wire);
        }
        // Each row says it once.
        EXPECT_EQ(Count("is not unique"), static_cast<std::size_t>(count));
    }
}

// The station reads its file once: a file replaced, and then edited, while units are
// programmed changes nothing that a unit gets, and every record names the bytes that its
// unit got. The operator is told once that the file on disk is another now.
TEST_F(StationOverUsbList, EveryUnitGetsTheBytesReadAtTheStartWhateverHappensToTheFile) {
    const std::string first = IntelHexData(60) + ";PIC18F4550\n";
    // The last line names the processor and is not sent: what goes over the wire is the file
    // without it.
    const std::string wire = first.substr(0, first.size() - std::string(";PIC18F4550\n").size());
    const fs::path file = dir.Write("fw.hex", first);
    const std::string sha256 = *Sha256OfFile(WidenAnsi(file.string()));
    const fs::path log = dir.path() / "station.jsonl";
    std::vector<std::unique_ptr<SimulatedController>> controllers;
    std::vector<UsbDeviceRecord> present;
    // The list is given whole each time, so the units plugged in before must stay in `present`;
    // leaving them out would mean that they had been unplugged.
    const auto plugIn = [&](int unit) {
        controllers.push_back(std::make_unique<SimulatedController>());
        present.push_back(Controller(*controllers.back(), L"UNIT" + std::to_wstring(unit),
                                     L"3-" + std::to_wstring(unit)));
        devices->SetDevices(present);
    };
    // The station keeps its copy under the temporary folder: here, one of the test's own.
    const fs::path temporary = dir.path() / "tmp";
    fs::create_directory(temporary);
    // TMPDIR is changed before the station's thread starts and put back after it has ended, so the
    // environment does not change under a thread that reads it, and later tests find it as it was.
    const std::string previousTmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    plugIn(1);
    std::future<int> station = Start({"--count", "3", "--log", log.string(), file.string()});
    ASSERT_TRUE(WaitForEvent("UNIT1: programming"));
    // A folder for this user alone, holding a copy that nobody may change.
    const std::vector<fs::directory_entry> copies{fs::directory_iterator(temporary), {}};
    // The folder is the test's own and was empty, so whatever is in it now was put there by the
    // station.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].path().filename().string().rfind("qvx-station-", 0), 0u);
    EXPECT_EQ(fs::status(copies[0]).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(copies[0].path() / "fw.hex").permissions(), fs::perms::owner_read);
    EXPECT_EQ(ReadBytes(copies[0].path() / "fw.hex"), first);
    // A build server copies the next release into its place...
    fs::rename(dir.Write("next.hex", IntelHexData(20) + ";PIC18F4550\n"), file);
    // The file is changed in two ways. The rename puts a different file under the same name, while
    // the later save cuts off and rewrites the file that is there. The wait before the second unit
    // is plugged in ensures that the station has noticed the first change and still sends the old
    // bytes.
    ASSERT_TRUE(WaitForEvent("The firmware file has changed on disk"));
    plugIn(2);
    ASSERT_TRUE(WaitForEvent("UNIT2: programming"));
    // ...and a technician saves over it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << IntelHexData(1) << ";PIC16F877\n";
    plugIn(3);
    ASSERT_EQ(station.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(station.get(), 0);

    for (const auto& controller : controllers) {
        SCOPED_TRACE(PortOf(*controller));
        ASSERT_TRUE(AllRead(*controller));
        EXPECT_TRUE(controller->Received() == wire);
    }
    const std::vector<std::string> lines = Lines(ReadBytes(log));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        auto fields = ParseFlatJson(line);
        EXPECT_EQ(fields["result"], "complete");
        EXPECT_EQ(fields["sha256"], sha256);
        EXPECT_EQ(fields["file"], file.string());
    }
    // The file changed twice and three units were programmed, yet the notice comes once. The
    // digest in it is the beginning of the one of the bytes that are being sent, not of the new
    // file.
    EXPECT_EQ(Count("The firmware file has changed on disk since the station read it. Every unit "
                    "still gets the file as it was read (SHA-256 " +
                    sha256.substr(0, 8) +
                    "...): to send the new file, stop the station and start it again."),
              1u);
    // The station's own copy goes with it.
    EXPECT_TRUE(fs::is_empty(temporary));
    if (previousTmpdir.empty()) {
        ::unsetenv("TMPDIR");
    } else {
        ::setenv("TMPDIR", previousTmpdir.c_str(), 1);
    }
}

namespace {

// A pseudo-terminal 1000 columns wide whose far side is read as it comes: what a program
// shows on a terminal, as the terminal receives it.
class TerminalScreen {
public:
    TerminalScreen() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            // Leaves `stream` null and the thread unstarted, so the destructor then has nothing to
            // close or to join.
            return;
        }
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw); // bytes as they are written: no CR added to a line feed
        ::tcsetattr(slave, TCSANOW, &raw);
        // 24 rows of 1000 columns: wide enough that the table need not shorten the long serial
        // numbers, which the test looks for in full.
        const winsize size{24, 1000, 0, 0};
        ::ioctl(slave, TIOCSWINSZ, &size);
        stream = ::fdopen(slave, "w");
        // Collects the output without a lock. That holds because Received joins this thread before
        // it hands out the text.
        reader = std::thread([this] {
            char chunk[4096];
            for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;) {
                received.append(chunk, static_cast<std::size_t>(n));
            }
        });
    }
    // Closing and joining must happen even if nobody asked for the text: a std::thread destroyed
    // while it can still be joined ends the program.
    ~TerminalScreen() { Received(); }
    std::FILE* Stream() const { return stream; }
    // Everything it was sent, once the program's side is closed.
    const std::string& Received() {
        if (stream != nullptr) {
            // The program's side has to be closed first. With its last descriptor gone, the read
            // on the other side stops giving data and the thread's loop ends, which the join waits
            // for; after that the master is no longer used. A second call finds `stream` null and
            // returns the same text.
            std::fclose(stream);
            stream = nullptr;
            reader.join();
            ::close(master);
        }
        return received;
    }

private:
    int master = -1;
    std::FILE* stream = nullptr;
    std::thread reader;
    std::string received;
};

// `text` without the table's own control sequences: erasing a line, going up N lines.
std::string WithoutTableSequences(const std::string& text) {
    // Takes away just these two forms, such as ESC[K and ESC[12F. Another sequence stays in the
    // text, and its escape character is then found by the search for control characters.
    return std::regex_replace(text, std::regex("\x1b\\[(K|[0-9]+F)"), "");
}

} // namespace

// Units whose serial numbers hold terminal commands, line feeds, quotes or the longest
// text a device may report: each transfer is told its unit's serial number exactly, each
// is programmed, the table on a terminal and the event lines piped show the numbers
// escaped, never a control character of theirs, and the log keeps them exactly.
TEST_F(StationOverUsbList, ADevicesWordsReachItsTransferExactlyAndTheOperatorOnlyAsText) {
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(20, &wire));
    const fs::path calls = dir.path() / "calls";
    // qvx-flash as the station runs it, each call's arguments noted first, NUL-ended.
    const fs::path program =
        dir.Write("noting-qvx-flash", "#!/bin/sh\nprintf '%s\\0' \"$@\" >'" + calls.string() +
                                          "'/$$\nexec '" + QVX_FLASH_BINARY + "' \"$@\"\n");
    // The script notes each call in a file named after its process number, so calls at the same
    // time do not mix. The arguments are ended by NUL because a serial number may hold line feeds,
    // spaces and quotes, while an argument cannot hold a NUL.
    fs::permissions(program, fs::perms::owner_all);
    SetStationProgramForTesting(program.string());
    std::vector<HostileText> serials;
    // A serial number reaches the station as UTF-8 on this side: no unpaired surrogate.
    for (const HostileText& hostile : HostileTexts()) {
        if (hostile.Kept() == hostile.text) {
            serials.push_back(hostile);
        }
    }
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "piped");
        // Starts the second round without the notes of the first; the same serial numbers are used
        // in both, so old notes would hide a missing call.
        fs::remove_all(calls);
        fs::create_directory(calls);
        const fs::path log = dir.path() / (terminal ? "terminal.jsonl" : "piped.jsonl");
        std::vector<std::unique_ptr<SimulatedController>> controllers;
        std::vector<UsbDeviceRecord> records;
        for (const HostileText& hostile : serials) {
            controllers.push_back(std::make_unique<SimulatedController>());
            records.push_back(Controller(*controllers.back(), hostile.text,
                                         L"1-" + std::to_wstring(controllers.size())));
        }
        ForgetEvents();
        devices->SetDevices(records);
        // Declared before the future, so that on an early return the future, which waits for the
        // station's thread, is destroyed first, while the stream that the station writes to still
        // exists.
        TerminalScreen screen;
        std::future<int> station =
            Start({"--count", std::to_string(serials.size()), "--log", log.string(), file.string()},
                  terminal ? screen.Stream() : nullptr);
        ASSERT_EQ(station.wait_for(60s), std::future_status::ready);
        EXPECT_EQ(station.get(), 0);

        std::set<std::string> told;
        for (const fs::directory_entry& call : fs::directory_iterator(calls)) {
            const std::string arguments = ReadBytes(call.path());
            for (std::size_t start = 0, end;
                 (end = arguments.find('\0', start)) != std::string::npos; start = end + 1) {
                const std::string argument = arguments.substr(start, end - start);
                if (argument.rfind("--serial-number=", 0) == 0) {
                    // 16 is the length of "--serial-number=", so what is stored is the value
                    // alone, up to the NUL.
                    told.insert(argument.substr(16));
                }
            }
        }
        std::set<std::string> expected;
        for (const HostileText& hostile : serials) {
            expected.insert(FileSystemName(hostile.text));
        }
        EXPECT_EQ(told, expected);

        std::string shown;
        if (terminal) {
            // Received closes the stream that the station wrote to, so it is called after the
            // station has ended.
            shown = WithoutTableSequences(screen.Received());
        } else {
            std::lock_guard lock(mutex);
            shown = eventText;
        }
        // Line feeds are allowed here because they end the rows. That none came out of a serial
        // number is checked below, where port, unit and result must stand on one line.
        EXPECT_EQ(
            std::count_if(shown.begin(), shown.end(),
                          [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
            0)
            << shown;
        for (std::size_t i = 0; i < serials.size(); ++i) {
            SCOPED_TRACE(serials[i].name);
            const std::string unit = NarrowForLocale(serials[i].shown);
            // Piped, its event line; on a terminal, its row: each on one line of its own.
            const std::vector<std::string> lines = Lines(shown);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.rfind(PortOf(*controllers[i]) + " ", 0) == 0 &&
                       line.find(" " + unit + (terminal ? " " : ": complete")) !=
                           std::string::npos &&
                       line.find("complete") != std::string::npos;
            })) << shown;
            ASSERT_TRUE(AllRead(*controllers[i]));
            EXPECT_TRUE(controllers[i]->Received() == wire);
        }
        std::set<std::wstring> logged;
        const StationLogContents read = ReadStationLog(WidenAnsi(log.string()));
        EXPECT_EQ(read.skipped, 0u);
        for (const StationLogRecord& record : read.records) {
            logged.insert(record.unit);
        }
        std::set<std::wstring> exact;
        for (const HostileText& hostile : serials) {
            exact.insert(hostile.text);
        }
        EXPECT_EQ(logged, exact);
    }
}

TEST_F(StationOverUsbList, ASecondUnitWithTheSerialNumberOfOneBeingProgrammedIsProgrammedToo) {
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(100, &wire));
    const fs::path log = dir.path() / "log.jsonl";
    SimulatedController first(At9600()), second, other;
    devices->SetDevices({Controller(first, L"BLANK", L"1-1")});
    std::future<int> station =
        Start({"--count", "3", "--reboot-window", "30", "--log", log.string(), file.string()});
    ASSERT_TRUE(first.WaitForBytes(100, 10s));
    // Seen alone so far, the serial number named it; now it names no unit by itself.
    devices->SetDevices(
        {Controller(first, L"BLANK", L"1-1"), Controller(second, L"BLANK", L"1-2")});
    ASSERT_TRUE(WaitForEvent(PortOf(second) + " BLANK: complete")) << eventText;
    ASSERT_TRUE(WaitForEvent(PortOf(first) + " BLANK: complete")) << eventText;
    // The first reboots while the second stays: its return is its reboot.
    devices->SetDevices({Controller(second, L"BLANK", L"1-2")});
    // Away until the station has looked at the list without it.
    ASSERT_TRUE(devices->WaitForReads(2, 10s));
    devices->SetDevices(
        {Controller(first, L"BLANK", L"1-1"), Controller(second, L"BLANK", L"1-2")});
    ASSERT_TRUE(WaitForEvent(PortOf(first) + " BLANK: already done")) << eventText;
    // The station has looked again: a transfer would have begun, had the return been taken
    // for a new plugging in.
    ASSERT_TRUE(devices->WaitForReads(2, 10s));
    devices->SetDevices({Controller(first, L"BLANK", L"1-1"), Controller(second, L"BLANK", L"1-2"),
                         Controller(other, L"QVX-C3", L"1-3")});
    ASSERT_EQ(station.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(station.get(), 0);
    for (const SimulatedController* controller : {&first, &second, &other}) {
        EXPECT_EQ(controller->Opens(), 1);
        ASSERT_TRUE(AllRead(*controller));
        EXPECT_TRUE(controller->Received() == wire);
    }
    std::map<std::string, std::string> messages;
    for (const std::string& line : Lines(ReadBytes(log))) {
        auto fields = ParseFlatJson(line);
        messages[fields["usb_port"]] = fields["message"];
    }
    const std::string told = " is not unique: this unit is told apart by its USB port ";
    EXPECT_EQ(messages["1-1"], "The serial number BLANK" + told + "1-1.\n" + Complete);
    EXPECT_EQ(messages["1-2"], "The serial number BLANK" + told + "1-2.\n" + Complete);
    EXPECT_EQ(messages["1-3"], Complete);
}

TEST_F(StationOverUsbList, AUnitTakenForAnotherOfItsSerialNumberIsProgrammedOnceBothAreSeen) {
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(100, &wire));
    SimulatedController first, second;
    devices->SetDevices({Controller(first, L"BLANK", L"1-1")});
    std::future<int> station = Start({"--count", "2", "--reboot-window", "30", file.string()});
    ASSERT_TRUE(WaitForEvent(PortOf(first) + " BLANK: complete")) << eventText;
    // The first away, rebooting, when the second comes: seen alone, the serial number names
    // the first, and the second is taken for it, moved.
    devices->SetDevices({});
    ASSERT_TRUE(devices->WaitForReads(2, 10s));
    devices->SetDevices({Controller(second, L"BLANK", L"1-2")});
    ASSERT_TRUE(WaitForEvent(PortOf(second) + " BLANK: already done")) << eventText;
    // Back from its reboot beside the second: two units, and the second has had nothing.
    devices->SetDevices(
        {Controller(first, L"BLANK", L"1-1"), Controller(second, L"BLANK", L"1-2")});
    ASSERT_EQ(station.wait_for(30s), std::future_status::ready) << eventText;
    EXPECT_EQ(station.get(), 0);
    for (const SimulatedController* controller : {&first, &second}) {
        EXPECT_EQ(controller->Opens(), 1);
        ASSERT_TRUE(AllRead(*controller));
        EXPECT_TRUE(controller->Received() == wire);
    }
}

TEST_F(StationOverUsbList, ALogThatStopsTakingWritesStartsNoNewTransferAndLosesNoRecord) {
    std::string wire;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(150, &wire));
    const fs::path log = dir.path() / "full.jsonl";
    // The limit set below holds for every regular file that the process or its children write, not
    // for the log alone. Padding the log with 50000 line feeds puts the limit above that size,
    // which leaves room for smaller files such as the station's copy of the firmware.
    const std::string earlier(50000, '\n');
    dir.Write(log.filename().string(), earlier);
    SimulatedController a, b(At9600()), c, d;
    // The log takes the first record, and only part of the next.
    TransferStatus first;
    // This record is made for its length. The times are left unset, as a timestamp takes the same
    // number of characters whatever its value; the other fields must match what the station will
    // write for unit A.
    first.port = PortOf(a);
    first.unit = L"QVX-A1";
    first.usbPort = L"1-1";
    first.sent = first.total = 150;
    first.state = TransferStatus::State::Complete;
    first.message = WidenAnsi(Complete);
    const std::string firstLine =
        StationLogLine(first, WidenAnsi(file.string()), *Sha256OfFile(WidenAnsi(file.string())));
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit small = unlimited;
    // The first line fits, and 100 bytes remain. A record with its 64 digits of SHA-256, the
    // file's path and ten other fields is longer than that, so the second write stops partway.
    small.rlim_cur = earlier.size() + firstLine.size() + 100;
    // By default SIGXFSZ ends the process. With the signal ignored, the write that passes the
    // limit fails with an error instead, which is what the station has to deal with. This comes
    // before the limit is set.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    devices->SetDevices({Controller(a, L"QVX-A1", L"1-1")});
    std::future<int> station = Start({"--count", "4", "--log", log.string(), file.string()});
    ASSERT_TRUE(WaitForEvent("QVX-A1: complete")) << eventText;
    // B is slow and C is not, so C ends first and is the one that meets the full log, while B's
    // transfer is still running and must be left to finish.
    devices->SetDevices({Controller(a, L"QVX-A1", L"1-1"), Controller(b, L"QVX-B2", L"1-2"),
                         Controller(c, L"QVX-C3", L"1-3")});
    ASSERT_TRUE(WaitForEvent("QVX-C3: complete")) << eventText;
    ASSERT_TRUE(WaitForEvent(": a record could not be written (")) << eventText;
    // The record of C could not be written while B still runs: D is not programmed.
    devices->SetDevices({Controller(a, L"QVX-A1", L"1-1"), Controller(b, L"QVX-B2", L"1-2"),
                         Controller(c, L"QVX-C3", L"1-3"), Controller(d, L"QVX-D4", L"1-4")});
    // Kept in a variable, so that the limit and the signal handler are put back before an
    // assertion can leave the test.
    const bool ended = station.wait_for(30s) == std::future_status::ready;
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(ended);
    // All three transfers completed and none failed, but the status is 1, since the log does not
    // hold every record. The count of 4 is not reached: the station ends once the running transfer
    // is done.
    EXPECT_EQ(station.get(), 1);
    EXPECT_EQ(Lines(summary).back(), "3 complete, 0 failed");
    EXPECT_EQ(d.Opens(), 0);
    EXPECT_EQ(Count("QVX-D4"), 0u);
    ASSERT_TRUE(AllRead(b));
    EXPECT_TRUE(b.Received() == wire);

    // The first record is in the log; the others are told whole, each on its line.
    const std::string written = ReadBytes(log);
    // Part of the next record may follow the first one in the file, so the size has just a lower
    // bound, and the first record is cut out by its known length, without its line feed.
    ASSERT_GE(written.size(), earlier.size() + firstLine.size());
    const auto logged = ParseFlatJson(written.substr(earlier.size(), firstLine.size() - 1));
    EXPECT_EQ(logged.at("unit"), "QVX-A1");
    EXPECT_EQ(logged.at("result"), "complete");
    EXPECT_EQ(Count("qvx-flash: --log " + log.string() + ": a record could not be written ("), 1u);
    EXPECT_NE(eventText.find("no new transfer starts; the running ones finish. Each record not "
                             "written follows whole on a line of its own: add it to the log "
                             "when the log can be written again.\n"),
              std::string::npos);
    std::map<std::string, std::map<std::string, std::string>> told;
    for (const std::string& line : Lines(eventText)) {
        if (line.starts_with("{")) {
            auto fields = ParseFlatJson(line);
            told[fields["unit"]] = fields;
        }
    }
    // B's record is among them although the error came with C's: after the failure the remaining
    // records are told as well and not tried quietly. The notice itself is counted above and comes
    // once.
    ASSERT_EQ(told.size(), 2u) << eventText;
    for (const char* unit : {"QVX-B2", "QVX-C3"}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(told[unit].size(), 11u);
        EXPECT_EQ(told[unit]["result"], "complete");
        EXPECT_EQ(told[unit]["records_sent"], "150");
    }
}

TEST(StationTable, RowsFitTheWidthAndEndedRowsStay) {
    const auto row = [](const char* port, const wchar_t* unit, std::uint32_t sent,
                        TransferStatus::State state, const wchar_t* message) {
        TransferStatus status;
        status.port = port;
        status.unit = unit;
        status.sent = sent;
        status.total = 600;
        status.state = state;
        status.message = message;
        return status;
    };
    TransferStatus programming =
        row("ttyACM0", L"QVX-A1", 123, TransferStatus::State::Programming, L"");
    const TransferStatus failed =
        row("ttyACM12", L"\u5f20\u4f1f-7", 12, TransferStatus::State::Failed,
            L"Could not open port\nError: 2");
    for (int columns : {20, 50, 80, 200}) {
        SCOPED_TRACE(columns);
        for (const TransferStatus& row : {programming, failed}) {
            const std::string line = StationTable::Compose(row, 21.4, columns);
            // Counted in bytes, which for the Chinese unit name are more than the columns it
            // takes. The line must be shorter than the width and not equal to it: a row that
            // wrapped would take two lines, and going up by the number of rows would then end in
            // the wrong place.
            EXPECT_LT(static_cast<int>(line.size()), columns);
            EXPECT_EQ(line.rfind(row.port, 0), 0u);
        }
        EXPECT_LT(static_cast<int>(StationTable::Heading(columns).size()), columns);
    }
    // 123 of 600 is 20.5 per cent and is shown as 20, and 21.4 seconds as 21: both are cut, not
    // rounded up.
    EXPECT_EQ(StationTable::Compose(programming, 21.4, 200),
              "ttyACM0    QVX-A1               123  20 %    21 programming");
    // A message of several lines stays on one row, with " / " in place of its line feed.
    EXPECT_NE(StationTable::Compose(failed, 0, 200).find("failed: Could not open port / Error: 2"),
              std::string::npos);

    // On a terminal the table is drawn again over itself, every row each time.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    StationTable table(stream, true, 80);
    table.Show({programming});
    programming.state = TransferStatus::State::Complete;
    table.Show({programming, failed});
    table.Finish({programming, failed});
    std::fclose(stream);
    const std::string screen(text, size);
    std::free(text);
    // The first drawing is the heading and one row, two lines in all, so the second drawing starts
    // by going up two. What comes after this point is the table as drawn again, and the old row
    // must be in it as well as the new one.
    const std::size_t redraw = screen.find("\033[2F");
    ASSERT_NE(redraw, std::string::npos);
    EXPECT_NE(screen.find("ttyACM0", redraw), std::string::npos);
    EXPECT_NE(screen.find("complete", redraw), std::string::npos);
    EXPECT_NE(screen.find("ttyACM12", redraw), std::string::npos);
    // Under it, in full, what the failed one was told.
    EXPECT_NE(screen.find("\nttyACM12 \u5f20\u4f1f-7: Could not open port / Error: 2\n"),
              std::string::npos);
}

// A unit's and a port's names are the device's words: on a terminal and piped alike
// each row and event line shows them escaped, on its one line; the table's own cursor
// movements are the only control sequences written.
TEST(StationTable, ADevicesWordsAreShownEscapedAndNeverActedOn) {
    for (const HostileText& hostile : HostileTexts()) {
        SCOPED_TRACE(hostile.name);
        TransferStatus row;
        row.port = NarrowForLocale(hostile.text);
        row.unit = hostile.text;
        row.usbPort = hostile.text;
        row.total = 10;
        row.state = TransferStatus::State::Failed;
        // Its lines as the transfer printed them, the device's words escaped there; a
        // control character that came through all the same is escaped here.
        row.message = L"Could not open " + hostile.shown + L"\x1b[2J\nError: 2";
        // The same unit twice, once failed and once still running with a serial number that is not
        // unique, so that both kinds of line carry the hostile text.
        TransferStatus twin = row;
        twin.state = TransferStatus::State::Programming;
        twin.serialNotUnique = true;
        const std::string shown = NarrowForLocale(hostile.shown);
        // A port's name is bytes: a character with no bytes there is named by '?'.
        const std::string port = NarrowForLocale(EscapeControls(WidenAnsi(row.port)));
        for (const bool terminal : {true, false}) {
            SCOPED_TRACE(terminal);
            char* text = nullptr;
            std::size_t size = 0;
            std::FILE* stream = open_memstream(&text, &size);
            // With 1000 columns no row is shortened, so the escaped texts can be looked for whole.
            StationTable table(stream, terminal, 1000);
            table.Show({twin, row});
            table.Finish({twin, row});
            std::fclose(stream);
            std::string screen(text, size);
            std::free(text);
            // Take away the table's own sequences: no control character is left but the
            // line feeds, one a row.
            for (const std::string own : {"\033[3F", "\033[K"}) {
                for (std::size_t at; (at = screen.find(own)) != std::string::npos;) {
                    screen.erase(at, own.size());
                }
            }
            // Every control character that is left is a line feed. Bytes of characters beyond
            // ASCII are negative where char is signed and so are not counted.
            EXPECT_EQ(std::count_if(screen.begin(), screen.end(),
                                    [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; }),
                      std::count(screen.begin(), screen.end(), '\n'));
            // On a terminal there are four: the heading, the two rows, and the failed unit's
            // message in full under the table. Piped there are two, one event line for each row.
            EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), terminal ? 4 : 2);
            if (!terminal) {
                EXPECT_NE(screen.find(": programming: The serial number " + shown +
                                      " is not unique: this unit is told apart by its USB port " +
                                      shown + ".\n"),
                          std::string::npos);
            }
            // The escape character in the message is shown as the four characters \x1b, and the
            // line feed after it as " / ". Piped, the place of the failure is told too: 0 of 10,
            // since `sent` was left at its start value and the total is 10.
            EXPECT_NE(screen.find(port + " " + shown + ": " +
                                  (terminal ? "Could not open " + shown + "\\x1b[2J / Error: 2\n"
                                            : "failed at record 0 of 10: Could not open " + shown +
                                                  "\\x1b[2J / Error: 2\n")),
                      std::string::npos)
                << screen;
        }
    }
}

TEST(Sha256, KnownDigestsOfFilesAndNoneOfAFileThatCannotBeRead) {
    TempDir dir;
    struct Case {
        std::string content;
        const char* digest;
    };
    // The lengths are chosen around the 64-byte blocks of SHA-256. The padding needs at least 9
    // bytes: 56 + 9 is 65, so the third text spills into a second block. The million bytes are
    // exactly 15625 blocks, so the padding has a block to itself. An empty file has a digest,
    // unlike one that cannot be read.
    for (const Case& c :
         {Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
          Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
          Case{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
          // Many blocks, and more than one read.
          Case{std::string(1000000, 'a'),
               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}}) {
        SCOPED_TRACE(c.content.size());
        const fs::path file =
            dir.Write("M\xc3\xbcller " + std::to_string(c.content.size()) + ".hex", c.content);
        EXPECT_EQ(Sha256OfFile(WidenAnsi(file.string())), c.digest);
    }
    EXPECT_EQ(Sha256OfFile(WidenAnsi((dir.path() / "missing.hex").string())), std::nullopt);
    EXPECT_EQ(Sha256OfFile(WidenAnsi(dir.path().string())), std::nullopt); // a folder
    // Users' names, in a folder of such a name, and a name whose bytes are not text.
    for (const std::string name :
         {"\xe5\xbc\xa0\xe4\xbc\x9f", "\xf0\x9f\x94\xa5 fw", "MAIN.HEX", "caf\xe9 latin-1"}) {
        // The last name has the single byte e9, which is not valid UTF-8. It must come through the
        // wide form and back unchanged, or the file would not be found.
        SCOPED_TRACE(name);
        const fs::path file = dir.Write("M\xc3\xbcller " + name + "/" + name, "abc");
        EXPECT_EQ(Sha256OfFile(WidenAnsi(file.string())),
                  "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
}

// The serial number is what follows the vendor and product part of the instance id, with any
// backslashes in it. Where ampersands stand in that place, as in 6&2a7b&0&2, Windows made the id
// itself and there is no serial number. An id without that part in front gives none either. The
// USB port comes from the location alone, so one can be missing without the other.
TEST(UsbSerialPorts, EachHasItsSerialNumberAndItsUsbPortPathApart) {
    auto devices = std::make_shared<SimulatedUsbDevices>();
    UseUsbDeviceSource(devices);
    struct Case {
        const char* name;
        UsbDeviceRecord device;
        std::wstring serialNumber;
        std::wstring usbPort;
    };
    const std::wstring id = L"USB\\VID_1D6B&PID_0104\\";
    const std::wstring friendly = L"USB Serial Device (ttyACM0)";
    for (const Case& c : {
             Case{"SerialNumber",
                  {L"QVX A", friendly, id + L"QVX-0001", L"1-2"},
                  L"QVX-0001",
                  L"1-2"},
             Case{"NoSerialNumber",
                  {L"QVX A", friendly, id + L"6&2a7b&0&2", L"1-2.3"},
                  L"",
                  L"1-2.3"},
             Case{"InstanceIdUnreadable", {L"QVX A", friendly, std::nullopt, L"1-2"}, L"", L"1-2"},
             Case{"NoLocation",
                  {L"QVX A", friendly, id + L"QVX-0001", std::nullopt},
                  L"QVX-0001",
                  L""},
             Case{"NeitherReadable", {L"QVX A", friendly, id + L"6&2a7b", std::nullopt}, L"", L""},
             Case{"NotUnderAnyFolder", {L"QVX A", friendly, L"QVX-0001", L"1-2"}, L"", L"1-2"},
             // The device chose its serial number: a backslash in it is part of it.
             Case{"BackslashesInTheSerialNumber",
                  {L"QVX A", friendly, id + L"QVX\\00\\1\\", L"1-2"},
                  L"QVX\\00\\1\\",
                  L"1-2"},
         }) {
        SCOPED_TRACE(c.name);
        // The source given above stays in place, and its list is replaced for each case, so
        // exactly one port is expected every time.
        devices->SetDevices({c.device});
        const std::vector<UsbSerialPort> ports = ListUsbSerialPorts();
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_EQ(ports[0].port, L"ttyACM0");
        EXPECT_EQ(ports[0].serialNumber, c.serialNumber);
        EXPECT_EQ(ports[0].usbPort, c.usbPort);
    }
    UseUsbDeviceSource(nullptr);
}

TEST(UnitBook, TellsAReturnARebootAPluggingInAgainOrANewUnit) {
    using Arrival = UnitBook::Arrival;
    const auto at = [](int ms) {
        return UnitBook::Clock::time_point(std::chrono::milliseconds(ms));
    };
    const PresentController alone{L"S", L"1-1", L"ttyACM0"};
    const PresentController beside{L"S", L"1-2", L"ttyACM1"};
    const PresentController moved{L"S", L"1-3", L"ttyACM0"};
    const PresentController noSerial{L"", L"1-4", L"ttyACM2"};
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again);
        const Arrival plugged = again ? Arrival::Program : Arrival::AlreadyDone;
        // Completed at 1 s with a window of 2 s: its return up to 2.999 s is its reboot.
        UnitBook book(again, std::chrono::seconds(2));
        EXPECT_EQ(book.Arrived(alone, at(0)).arrival, Arrival::Program);
        book.Started(alone, 0);
        EXPECT_EQ(book.Arrived(alone, at(500)).arrival, Arrival::Busy);
        book.Ended(0, true, at(1000));
        EXPECT_EQ(book.Arrived(moved, at(1500)).arrival, plugged); // not where it completed
        const UnitBook::Verdict reboot = book.Arrived(alone, at(2999));
        EXPECT_EQ(reboot.arrival, Arrival::Rebooted);
        EXPECT_EQ(reboot.transfer, 0u);
        EXPECT_EQ(book.Arrived(alone, at(2999)).arrival, plugged); // its first return only

        UnitBook late(again, std::chrono::seconds(2));
        late.Started(noSerial, 0);
        late.Ended(0, true, at(1000));
        EXPECT_EQ(late.Arrived(noSerial, at(3000)).arrival, plugged); // after the window
        late.Started(alone, 1);
        late.Ended(1, false, at(1000));
        EXPECT_EQ(late.Arrived(alone, at(1500)).arrival, Arrival::Program); // it failed
    }

    // Seen alone, the serial number named it; once on two USB ports at once, it names
    // neither by itself, and each keeps its USB port through its reboot.
    UnitBook book(false, std::chrono::seconds(2));
    book.See({alone});
    book.Started(alone, 0);
    EXPECT_TRUE(book.Knows(beside)); // by its serial number alone, so far
    book.See({alone, beside});
    EXPECT_TRUE(book.SerialNotUnique(L"S"));
    EXPECT_TRUE(book.Knows(alone));
    EXPECT_FALSE(book.Knows(beside));
    EXPECT_EQ(book.Arrived(beside, at(100)).arrival, Arrival::Program);
    book.Started(beside, 1);
    EXPECT_TRUE(book.Knows(beside));
    book.Ended(0, true, at(1000));
    book.Ended(1, true, at(1100));
    book.See({beside}); // the first away, rebooting
    const UnitBook::Verdict first = book.Arrived(alone, at(2000));
    EXPECT_EQ(first.arrival, Arrival::Rebooted);
    EXPECT_EQ(first.transfer, 0u);
    EXPECT_EQ(book.Arrived(beside, at(2100)).arrival, Arrival::Rebooted);
    EXPECT_EQ(book.Arrived(moved, at(2200)).arrival, Arrival::Program); // a third unit
    EXPECT_FALSE(book.SerialNotUnique(L""));
}

TEST(TransferReport, ReadsWhatATransferWritesAndNothingElse) {
    struct Case {
        const char* line;
        ReportLine::Kind kind;
        std::uint32_t count;
        TransferResult result;
    };
    using K = ReportLine::Kind;
    // Total and progress lines have no result, and Failed stands there as the value expected when
    // none is given. 99999999999 is refused because it does not fit in 32 bits, whose largest
    // number is 4294967295; cutting it down would give a wrong count.
    for (const Case& c : {
             Case{"total 600", K::Total, 600, TransferResult::Failed},
             Case{"progress 12", K::Progress, 12, TransferResult::Failed},
             Case{"end complete 600", K::End, 600, TransferResult::Complete},
             Case{"end stopped 7", K::End, 7, TransferResult::Stopped},
             Case{"end failed 0", K::End, 0, TransferResult::Failed},
             // A console program on Windows ends its lines in CR LF.
             Case{"end complete 600\r", K::End, 600, TransferResult::Complete},
             Case{"end done 600", K::Unknown, 0, TransferResult::Failed},
             Case{"progress -1", K::Unknown, 0, TransferResult::Failed},
             // Only what a transfer writes: no leading zero, one space.
             Case{"progress 012", K::Unknown, 0, TransferResult::Failed},
             Case{"total  5", K::Unknown, 0, TransferResult::Failed},
             Case{"progress 99999999999", K::Unknown, 0, TransferResult::Failed},
             Case{"progress", K::Unknown, 0, TransferResult::Failed},
             Case{"Line #: 5", K::Unknown, 0, TransferResult::Failed},
         }) {
        SCOPED_TRACE(c.line);
        const ReportLine parsed = ParseReportLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind);
        // For a line that was not understood just the kind is checked; its count and result carry
        // no meaning.
        if (c.kind != K::Unknown) {
            EXPECT_EQ(parsed.count, c.count);
            EXPECT_EQ(parsed.result, c.result);
        }
    }
}
