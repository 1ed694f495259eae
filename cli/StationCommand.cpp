#include "../firmware/FirmwareFileCheck.h"
#include "../platform/services/path_name.h"
#include "../platform/services/port_argument.h"
#include "../platform/services/process.h"
#include "../platform/services/stop_signals.h"
#include "../platform/services/terminal.h"
#include "../platform/services/text.h"
#include "../station/Station.h"
#include "../station/StationFirmware.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "StationTable.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

std::string stationProgramForTesting;

// Checks that a whole number is 1 or more, in words; what is no number at all, CLI11
// says.
std::string OneOrMore(const std::string& text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    return whole && value < 1 ? "N must be 1 or more" : "";
}

// Seconds more than 0, whole or not, read alike in every locale.
std::optional<double> PositiveSeconds(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::string MoreThanZero(const std::string& text) {
    return PositiveSeconds(text) ? "" : "SECONDS must be a number more than 0, such as 15 or 2.5";
}

void PrintSummary(const Station::Tally& tally, std::FILE* out) {
    std::fprintf(out, "%u complete, %u failed", tally.complete, tally.failed);
    if (tally.stopped != 0) {
        std::fprintf(out, ", %u stopped", tally.stopped);
    }
    std::fprintf(out, "\n");
    std::fflush(out);
}

// The fixture's ports, each once; the exit status when one is refused.
std::optional<int> ReadFixture(const StationOptions& options, StationSetup& setup, std::FILE* err) {
    for (const std::string& option : options.ports) {
        const PortArgument port = ResolvePortArgument(option);
        if (port.verdict != PortArgument::Verdict::Port) {
            std::fprintf(err, "qvx-flash: --port %s: %s\n", option.c_str(), port.problem.c_str());
            return port.verdict == PortArgument::Verdict::Malformed ? 2 : 1;
        }
        if (std::find(setup.fixture.begin(), setup.fixture.end(), port.name) !=
            setup.fixture.end()) {
            std::fprintf(err, "qvx-flash: --port %s: the port is given twice\n", option.c_str());
            return 2;
        }
        setup.fixture.push_back(port.name);
    }
    return std::nullopt;
}

// Scans the file as `scan` does and takes its digest; false when it cannot be sent
// whole, which is refused before anything starts.
bool ReadFirmware(const StationOptions& options, StationSetup& setup, std::FILE* out,
                  std::FILE* err) {
    const StationFirmware firmware = ReadStationFirmware(options.file);
    PrintScan(firmware.scan, out, err);
    if (!firmware.scan.problems.empty()) {
        return false;
    }
    // Each transfer is given the full path that the scan read.
    setup.firmwarePath = firmware.scan.path;
    setup.totalRecords = firmware.scan.records;
    setup.sha256 = firmware.sha256;
    return true;
}

// Steps the station until it has finished, showing its table; the signal that stopped
// it, or 0.
int RunUntilFinished(Station& station, const StationOptions& options, std::FILE* err) {
    StopSignals stopSignals;
    StationTable table(err, IsTerminal(err));
    int stoppedBy = 0;
    bool logProblemTold = false;
    for (;;) {
        if (stoppedBy == 0 && (stoppedBy = stopSignals.Received()) != 0) {
            station.RequestStop();
        }
        station.Step();
        if (!station.LogProblem().empty() && !logProblemTold) {
            table.Note("qvx-flash: --log " + options.logPath + ": " +
                       NarrowForLocale(station.LogProblem()) +
                       ". Each record not written follows whole on a line of its own: add it "
                       "to the log when the log can be written again.");
            logProblemTold = true;
        }
        for (std::string line : station.TakeUnwrittenRecords()) {
            line.pop_back(); // its line feed
            table.Note(line);
        }
        const std::vector<TransferStatus> transfers = station.Transfers();
        table.Show(transfers);
        if (station.Finished()) {
            table.Finish(transfers);
            return stoppedBy;
        }
        station.WaitFor(Station::StepInterval);
    }
}

} // namespace

void SetStationProgramForTesting(std::string program) {
    stationProgramForTesting = std::move(program);
}

CLI::App* AddStationSubcommand(CLI::App& app, StationOptions& options) {
    auto* station = app.add_subcommand(
        "station", "Program every controller as it is plugged in, several at once, once each");
    station
        ->add_option("-p,--port", options.ports,
                     "A port of a fixed fixture (repeatable): program these ports at once, each "
                     "once, instead of watching the USB devices")
        ->allow_extra_args(false);
    station->add_flag("--again", options.again,
                      "Program a unit again each time it is plugged in again (its return "
                      "when it reboots after its transfer is not)");
    station->add_option("--count", options.count, "End after N transfers have ended")
        ->type_name("N")
        ->check(CLI::Validator(OneOrMore, ""));
    station
        ->add_option_function<std::string>(
            "--reboot-window",
            [&options](const std::string& text) {
                options.rebootWindowSeconds = PositiveSeconds(text).value_or(0);
            },
            "A unit that completed and comes back to the same USB port within this many "
            "seconds is rebooting into its firmware, not plugged in again (default 15)")
        ->type_name("SECONDS")
        ->check(CLI::Validator(MoreThanZero, ""));
    station->add_option("--log", options.logPath,
                        "Append one JSON object per ended transfer to this file");
    station->add_option("FILE", options.file, "The firmware file (.hex or .bin)")->required();
    return station;
}

int StationCommand(const StationOptions& options, std::FILE* out, std::FILE* err) {
    if (const std::wstring problem = FirmwareFileProblem(options.file); !problem.empty()) {
        Print(err, L"qvx-flash: " + problem);
        return 1;
    }
    StationSetup setup;
    if (const std::optional<int> refused = ReadFixture(options, setup, err)) {
        return *refused;
    }
    if (!ReadFirmware(options, setup, out, err)) {
        return 1;
    }
    setup.program =
        stationProgramForTesting.empty() ? OwnProgramPath() : WidenAnsi(stationProgramForTesting);
    setup.again = options.again;
    setup.count = options.count;
    setup.rebootWindow =
        std::chrono::milliseconds(std::llround(std::min(options.rebootWindowSeconds, 1e9) * 1000));
    setup.logPath = ArgumentText(options.logPath);

    Station station(std::move(setup));
    if (std::string problem; !station.Start(problem)) {
        std::fprintf(err, "qvx-flash: --log %s: cannot be written (%s)\n", options.logPath.c_str(),
                     problem.c_str());
        return 1;
    }
    const int stoppedBy = RunUntilFinished(station, options, err);
    PrintSummary(station.Ended(), out);
    if (stoppedBy != 0) {
        return 128 + stoppedBy;
    }
    const Station::Tally& tally = station.Ended();
    return tally.failed == 0 && tally.stopped == 0 && station.LogProblem().empty() ? 0 : 1;
}
