// The station's figures from real runs: controllers simulated behind pseudo-terminals,
// the terminal station as a process of its own and the station in this process, and
// both front ends' command lines.
#include "../../platform/services/host_name.h"
#include "../../platform/services/text.h"
#include "../../station/Station.h"
#include "../../station/StationOptions.h"
#include "../../station_app/StationCommandLine.h"
#include "simulator/SimulatedController.h"
#include "support/NumberedRecords.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Narrows the name one character at a time, which keeps only ASCII intact; the names used here are
// of the form pts/5.
std::string PortOf(const SimulatedController& controller) {
    const std::wstring name = controller.PortName();
    return std::string(name.begin(), name.end());
}

// A controller at the end of a 9600-baud line.
SimulatedController::Options At9600() {
    SimulatedController::Options options;
    // 960 bytes a second is 9600 baud at ten bits a byte: a start bit, eight data bits and a stop
    // bit.
    options.lineBytesPerSecond = 960;
    options.receiveBufferBytes = 512;
    options.xoffAtBytes = 256;
    options.xonAtBytes = 128;
    // Slower than the line on purpose: 960 bytes a second can come in and 800 go out, so a steady
    // sender gains 160 bytes a second and reaches the 256-byte XOFF mark after about 1.6 s.
    // Draining from there to the XON mark at 128 takes about 0.16 s.
    options.drainBytesPerSecond = 800;
    return options;
}

// qvx-flash as a process of its own, its output in files.
class Flash {
public:
    // Starts the process at once and returns without waiting for it, so a test can look at the
    // metrics file while the station runs. Wait then collects the exit status.
    Flash(const std::vector<std::string>& args, const fs::path& dir)
        : outFile(dir / "station.out"), errFile(dir / "station.err") {
        pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            // execv wants an array of mutable char pointers, hence the const_casts. The pointers
            // lead into the strings of args, which stay alive in the child's own copy of the
            // memory until the new program replaces it.
            std::vector<char*> argv{const_cast<char*>("qvx-flash")};
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            // execv finds the end of the arguments by this null pointer. If execv returns at all
            // it has failed, and the child ends with 127 instead of running on as a second copy of
            // the test.
            argv.push_back(nullptr);
            ::execv(QVX_FLASH_BINARY, argv.data());
            ::_exit(127);
        }
    }
    // The exit status; -1 when it had not ended within a minute.
    int Wait() {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child still runs and its pid once it has ended,
        // so the loop can keep its time limit. The status is filled in by the call that succeeds.
        if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60s)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        // A death by signal is told apart from an ordinary exit in the shell's way: SIGABRT,
        // signal 6, gives 134. A crash therefore cannot pass for the exit status 1 that the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Complete only after Wait has returned; before that the process may still be writing.
    std::string Err() const { return ReadBytes(errFile); }

private:
    fs::path outFile;
    fs::path errFile;
    pid_t pid;
};

// The samples of an exposition text, by series: the name and the labels as written, less
// the station's label, which every sample must name first (`station` as the text escapes
// it); a sample that does not is a failure, and left out.
std::map<std::string, std::string> Samples(const std::string& text, const std::string& station) {
    std::map<std::string, std::string> samples;
    // The label starts with the opening brace, so finding it at the line's first brace proves that
    // the station is the first label.
    const std::string label = "{station=\"" + station + "\"";
    std::size_t start = 0;
    // Only lines ended by a newline are read; a last line without one is left out.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t at = line.find(label);
        if (at == std::string::npos || at != line.find('{') ||
            (line[at + label.size()] != ',' && line[at + label.size()] != '}')) {
            ADD_FAILURE() << "a sample without its station first: " << line;
            continue;
        }
        const std::size_t after = at + label.size();
        // Example for station B: x{station="B",result="failed"} 2 becomes xresult="failed"} 2
        // here, and gets its brace back below. x{station="B"} 1 becomes x} 1, and loses the brace
        // that is left over. The keys are then x{result="failed"} and x.
        line.erase(at, label.size() + (line[after] == ',' ? 1 : 0));
        if (line[at] == '}') {
            line.erase(at, 1); // it had no other label
        } else {
            line.insert(at, "{");
        }
        // The last space parts the series from its value; an earlier one may belong to a label
        // value, such as a file name.
        const std::size_t space = line.rfind(' ');
        samples[line.substr(0, space)] = line.substr(space + 1);
    }
    return samples;
}

// One field of a line of the station's log.
std::string Field(const std::string& line, const std::string& name) {
    // Matches a quoted text, whose inside is group 2, or a whole number, which is group 3. The
    // text ends at the first quote, so a value with an escaped quote would come back cut short. A
    // missing field gives an empty string.
    const std::regex field("\"" + name + "\": (\"([^\"]*)\"|([0-9]+))");
    std::smatch match;
    if (!std::regex_search(line, match, field)) {
        return "";
    }
    return match[2].matched ? match[2].str() : match[3].str();
}

// A log's UtcTimestamp as the exposition writes seconds: 1797588005.250.
std::string EpochSeconds(const std::string& timestamp) {
    std::tm tm{};
    ::strptime(timestamp.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    // timegm reads the time as UTC whatever zone the machine is in, where mktime would shift it.
    // Characters 0 to 18 hold the time down to the second, 19 is the point, and 20 to 22 are the
    // milliseconds, copied as text so that no rounding comes in.
    return std::to_string(::timegm(&tm)) + "." + timestamp.substr(20, 3);
}

} // namespace

// One run with three units, one for each way it can go: one takes the whole file, one stalls and
// one hangs up. The figures are read while the station runs and again after its end, then compared
// with the log and with what the operator was told.
TEST(StationMetricsRun, TheTerminalStationKeepsItsFiguresAndItsOperatorsWords) {
    TempDir dir;
    std::string wire;
    const fs::path file = dir.Write("MAIN.hex", NumberedRecords(60, &wire));
    SimulatedController good(At9600());
    SimulatedController held(At9600());
    held.Hold(); // for good: the unit takes nothing more
    SimulatedController::Options hangs = At9600();
    hangs.hangUpAfterBytes = 200;
    SimulatedController hangsUp(hangs);
    const fs::path folder = dir.path() / "M\xc3\xbcller \xf0\x9f\x9a\x80";
    fs::create_directories(folder);
    const fs::path metrics = folder / "qvx.prom";
    const fs::path log = dir.path() / "station.jsonl";
    // Holds the three characters that a label value must escape, quote, backslash and newline,
    // beside characters outside Latin; the next line is the same name as the exposition writes it.
    const std::string name = "Linie \"3\" \\ \xe5\xbc\xa0\xe4\xbc\x9f\nB";
    const std::string label = "Linie \\\"3\\\" \\\\ \xe5\xbc\xa0\xe4\xbc\x9f\\nB";
    Flash station({"station", "--port", PortOf(good), "--port", PortOf(held), "--port",
                   PortOf(hangsUp), "--metrics", metrics.string(), "--station-name", name, "--log",
                   log.string(), file.string()},
                  dir.path());
    // While it runs: its units programming, itself running.
    ASSERT_TRUE(WaitUntil([&] {
        const auto samples = Samples(ReadBytes(metrics), label);
        // count guards the time before the first figures are there. The second series has no such
        // guard: at throws if it is missing beside the first, so figures written only in part
        // would show up as an error.
        return samples.count("qvx_station_running") && samples.at("qvx_station_running") == "1" &&
               samples.at("qvx_station_units_programming") != "0";
    }));
    // Two of the three units fail, which makes the whole run end with 1. Past this line the
    // process is gone and its files no longer change.
    EXPECT_EQ(station.Wait(), 1);

    const std::string text = ReadBytes(metrics);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Not const, so that operator[] can be used: a missing series reads as an empty string and
    // fails its comparison, which also proves that a count of "0" is really written out.
    auto samples = Samples(text, label);
    EXPECT_EQ(samples["qvx_station_running"], "0");
    EXPECT_EQ(samples["qvx_station_units_programming"], "0");
    EXPECT_EQ(samples["qvx_station_transfers_total{result=\"complete\"}"], "1");
    EXPECT_EQ(samples["qvx_station_transfers_total{result=\"failed\"}"], "2");
    EXPECT_EQ(samples["qvx_station_transfers_total{result=\"stopped\"}"], "0");
    EXPECT_EQ(samples["qvx_station_transfer_duration_seconds_count{result=\"failed\"}"], "2");
    // Histogram buckets are cumulative, so the +Inf bucket must equal the count of its result.
    EXPECT_EQ(
        samples["qvx_station_transfer_duration_seconds_bucket{result=\"complete\",le=\"+Inf\"}"],
        "1");
    EXPECT_EQ(
        samples["qvx_station_transfer_duration_seconds_bucket{result=\"failed\",le=\"+Inf\"}"],
        "2");
    // The stalled one gave up no sooner than 4 seconds after its start, without progress.
    EXPECT_GE(std::stod(samples["qvx_station_transfer_duration_seconds_sum{result=\"failed\"}"]),
              4.0);
    EXPECT_EQ(
        samples["qvx_station_info{version=\"" VELKAR_TEST_VERSION "\",firmware_file=\"MAIN.hex\","
                "firmware_sha256=\"" +
                Field(ReadBytes(log), "sha256").substr(0, 12) + "\"}"],
        "1");

    // The records sent and the last end are those of the log, to the millisecond.
    std::uint64_t sent = 0;
    std::string lastEnded;
    std::map<std::string, std::string> messages;
    std::size_t start = 0;
    const std::string records = ReadBytes(log);
    for (std::size_t end; (end = records.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = records.substr(start, end - start);
        // stoull throws on an empty string, so a log line without the field ends the test instead
        // of counting as zero.
        sent += std::stoull(Field(line, "records_sent"));
        // The timestamps have a fixed width with the largest unit first, so the greatest string is
        // also the latest time.
        lastEnded = std::max(lastEnded, Field(line, "ended"));
        messages[Field(line, "port")] = line;
    }
    EXPECT_EQ(samples["qvx_station_records_sent_total"], std::to_string(sent));
    // The good unit accounts for exactly 60 and the held one for none, so more than 60 shows that
    // records sent before a failure count too.
    EXPECT_GT(sent, 60u);
    EXPECT_EQ(samples["qvx_station_last_transfer_end_timestamp_seconds"], EpochSeconds(lastEnded));

    // The log keeps the loader's own message; the operator reads what to do first.
    EXPECT_NE(messages[PortOf(hangsUp)].find(
                  "\"message\": \"Error: 5\\nTrying to send file to USB device on: pts/"),
              std::string::npos)
        << messages[PortOf(hangsUp)];
    EXPECT_EQ(messages[PortOf(hangsUp)].find("Unplugged"), std::string::npos);
    const std::string err = station.Err();
    // The newline at the front ties the match to the start of a line, and the dot does not match a
    // newline, so port and message must stand on the same line.
    EXPECT_TRUE(std::regex_search(
        err, std::regex("\n" + PortOf(hangsUp) +
                        " .*: failed at record [0-9]+ of 60: "
                        "Unplugged while programming: plug the unit in again / Error: 5 / "
                        "Trying to send file to USB device on: " +
                        PortOf(hangsUp) + " / ")))
        << err;
    EXPECT_TRUE(std::regex_search(
        err, std::regex("\n" + PortOf(held) +
                        " .*: failed at record 0 of 60: "
                        "The unit stopped taking data: check its cable, then plug it in again / "
                        "Timeout while sending data from Line: 0 / ")))
        << err;
    // The metrics file stands alone in its folder: writing it again and again has left no
    // temporary file behind.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"qvx.prom"});
}

// Here the station lives in the test's own process, so the figures can be checked between two
// steps, after the last transfer has ended, and once the object is destroyed.
TEST(StationMetricsRun, AStationThatStopsMarksItsFiguresStoppedAndKeepsThem) {
    TempDir dir;
    // Far more than can go out before the stop on the slowest machine: 4,000 records take
    // 50 s to controllers that drain 800 bytes a second.
    const fs::path file = dir.Write("fw.hex", NumberedRecords(4000));
    SimulatedController a(At9600());
    SimulatedController b(At9600());
    StationSetup setup;
    setup.program = WidenAnsi(QVX_FLASH_BINARY);
    setup.firmwarePath = WidenAnsi(file.string());
    // Not the file's real hash, which would have 64 digits; it is longer than twelve so that the
    // check at the end can show the cut.
    setup.sha256 = "ffeeddccbbaa99887766";
    setup.totalRecords = 4000;
    setup.fixture = {PortOf(a), PortOf(b)};
    const fs::path metrics = dir.path() / "qvx.prom";
    setup.metricsPath = WidenAnsi(metrics.string());
    setup.stationName = L"bench 7";
    {
        // The block sets the station's lifetime: its destructor is what turns the running figure
        // from 1 to 0.
        Station station(setup);
        std::string problem;
        ASSERT_TRUE(station.Start(problem)) << problem;
        // Written at the start, before any step.
        EXPECT_EQ(Samples(ReadBytes(metrics), "bench 7")["qvx_station_units_programming"], "2");
        // Both units must have received data before the stop, so that it meets two transfers under
        // way.
        ASSERT_TRUE(a.WaitForBytes(100, 10s));
        ASSERT_TRUE(b.WaitForBytes(100, 10s));
        // The records sent move while the transfers run.
        ASSERT_TRUE(WaitUntil([&] {
            // The figures are brought up to date by Step, so the wait has to call it; reading the
            // file alone would not move them.
            station.Step();
            return Samples(ReadBytes(metrics), "bench 7")["qvx_station_records_sent_total"] != "0";
        }));
        // This only asks for the stop. The station still has to be stepped until it reports that
        // it has finished.
        station.RequestStop();
        ASSERT_TRUE(WaitUntil(
            [&] {
                station.Step();
                return station.Finished();
            },
            30s));
        // Finished, not yet gone: still running, nothing programming.
        auto samples = Samples(ReadBytes(metrics), "bench 7");
        EXPECT_EQ(samples["qvx_station_running"], "1");
        EXPECT_EQ(samples["qvx_station_units_programming"], "0");
        EXPECT_EQ(samples["qvx_station_transfers_total{result=\"stopped\"}"], "2");
        for (const TransferStatus& t : station.Transfers()) {
            EXPECT_EQ(t.advice, L"Stopped before the end: this unit must be programmed again");
        }
    }
    const std::string text = ReadBytes(metrics);
    auto samples = Samples(text, "bench 7");
    EXPECT_EQ(samples["qvx_station_running"], "0");
    EXPECT_EQ(samples["qvx_station_transfers_total{result=\"stopped\"}"], "2");
    EXPECT_EQ(samples["qvx_station_transfer_duration_seconds_count{result=\"stopped\"}"], "2");
    // These two look at the raw text because Samples takes the station label off. They pin the
    // order of the labels, station first and hash last, and the hash cut to its first twelve
    // digits.
    EXPECT_NE(text.find("qvx_station_info{station=\"bench 7\","), std::string::npos);
    EXPECT_NE(text.find(",firmware_sha256=\"ffeeddccbbaa\"} 1\n"), std::string::npos);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"fw.hex", "qvx.prom"}));
}

TEST(StationMetricsRun, AFileThatCannotBeWrittenIsRefusedBeforeAnythingIsSent) {
    TempDir dir;
    const fs::path file = dir.Write("fw.hex", NumberedRecords(20));
    SimulatedController controller(At9600());
    // A missing parent folder makes the write fail for every user, where permission bits would not
    // hold back root.
    const fs::path metrics = dir.path() / "no folder" / "qvx.prom";
    Flash station(
        {"station", "--port", PortOf(controller), "--metrics", metrics.string(), file.string()},
        dir.path());
    EXPECT_EQ(station.Wait(), 1);
    EXPECT_NE(
        station.Err().find("qvx-flash: --metrics " + metrics.string() + ": cannot be written ("),
        std::string::npos)
        << station.Err();
    // Checked after the process has ended, so nothing can still be on its way to the port.
    EXPECT_EQ(controller.Received(), "");
}

// Each set of arguments goes through both parsers, and the resulting setups must agree. The cases
// cover options left out, a value as its own argument, and a value joined by an equals sign.
TEST(StationMetricsRun, BothFrontEndsReadTheMetricsAndTheStationName) {
    struct Case {
        std::vector<std::string> arguments;
        std::wstring metrics;
        std::wstring name; // empty: the host name
    };
    const std::string folder = "C:\\users\\M\xc3\xbcller\\textfile";
    for (const Case& c : {
             Case{{"fw.hex"}, L"", L""},
             Case{{"--metrics", folder + "\\qvx.prom", "fw.hex"},
                  ArgumentText(folder + "\\qvx.prom"),
                  L""},
             Case{{"--station-name", "Linie \"3\" \xe5\xbc\xa0\xe4\xbc\x9f", "--metrics=q.prom",
                   "fw.hex"},
                  L"q.prom",
                  ArgumentText("Linie \"3\" \xe5\xbc\xa0\xe4\xbc\x9f")},
         }) {
        SCOPED_TRACE(c.arguments.front());
        // The window's command line.
        std::vector<std::string> window{"qvx-station"};
        window.insert(window.end(), c.arguments.begin(), c.arguments.end());
        const StationCommandLine read = ReadStationCommandLine(window);
        ASSERT_TRUE(read.start) << NarrowForLocale(read.message);
        StationSetup fromWindow;
        ReadRunOptions(read.options, fromWindow);
        EXPECT_EQ(fromWindow.metricsPath, c.metrics);
        EXPECT_EQ(fromWindow.stationName, c.name.empty() ? HostName() : c.name);
        // Without this, an empty host name would satisfy the comparison above when no name was
        // given.
        EXPECT_FALSE(fromWindow.stationName.empty());

        // The terminal's `station`, whose options are added by the same code.
        CLI::App app;
        StationOptions options;
        CLI::App* sub = app.add_subcommand("station");
        AddStationOptions(*sub, options);
        sub->add_option("FILE", options.file);
        std::vector<std::string> terminal = c.arguments;
        terminal.insert(terminal.begin(), "station");
        // CLI11 takes the arguments of a vector from its back, so they are handed over in reverse:
        // station, fw.hex becomes fw.hex, station, and the subcommand is read first.
        std::reverse(terminal.begin(), terminal.end());
        app.parse(terminal);
        StationSetup fromTerminal;
        ReadRunOptions(options, fromTerminal);
        EXPECT_EQ(fromTerminal.metricsPath, fromWindow.metricsPath);
        EXPECT_EQ(fromTerminal.stationName, fromWindow.stationName);
    }
}
