#include "../firmware/FirmwareFileCheck.h"
#include "../platform/services/escaped_text.h"
#include "../platform/services/path_name.h"
#include "../platform/services/process.h"
#include "../platform/services/stop_signals.h"
#include "../platform/services/terminal.h"
#include "../platform/services/text.h"
#include "../station/Station.h"
#include "../station/StationFirmware.h"
#include "../station/StationOptions.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "StationTable.h"

#include <CLI/CLI.hpp>

#include <optional>

namespace {

// While this is empty, StationCommand uses the program's own path.
std::string stationProgramForTesting;

void PrintSummary(const Station::Tally& tally, std::FILE* out) {
    std::fprintf(out, "%u complete, %u failed", tally.complete, tally.failed);
    if (tally.stopped != 0) {
        std::fprintf(out, ", %u stopped", tally.stopped);
    }
    std::fprintf(out, "\n");
    std::fflush(out);
}

// Scans the file as `scan` does and takes its digest; false when it cannot be sent
// whole, which is refused before anything starts.
bool ReadFirmware(const StationOptions& options, StationSetup& setup, std::FILE* out,
                  std::FILE* err) {
    const StationFirmware firmware = ReadStationFirmware(options.file);
    // Printed before the check below, so that a refused file's problems are told too. The setup is
    // filled only from a file without problems.
    PrintScan(firmware.scan, out, err);
    if (!firmware.scan.problems.empty()) {
        return false;
    }
    setup.firmwarePath = firmware.scan.path;
    setup.firmwareCopy = firmware.copy;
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
    bool firmwareChangeTold = false;
    bool metricsProblemTold = false;
    for (;;) {
        if (stoppedBy == 0 && (stoppedBy = stopSignals.Received()) != 0) {
            station.RequestStop();
        }
        station.Step();
        if (!station.LogProblem().empty() && !logProblemTold) {
            table.Note("qvx-flash: --log " + StationTable::Shown(WidenAnsi(options.logPath)) +
                       ": " + StationTable::Shown(station.LogProblem()) +
                       ". Each record not written follows whole on a line of its own: add it "
                       "to the log when the log can be written again.");
            logProblemTold = true;
        }
        // Told when the file cannot be replaced, and again once it can: the site's
        // figures are stale meanwhile, while the station goes on programming.
        if (station.MetricsProblem().empty() == metricsProblemTold) {
            table.Note(metricsProblemTold
                           ? "qvx-flash: --metrics: the figures are written again"
                           : "qvx-flash: --metrics " +
                                 StationTable::Shown(station.MetricsProblem()) +
                                 ": the figures could not be written; the station goes on, "
                                 "and tries again at each change");
            metricsProblemTold = !metricsProblemTold;
        }
        if (!station.FirmwareChange().empty() && !firmwareChangeTold) {
            table.Note("qvx-flash: " + NarrowForLocale(station.FirmwareChange()));
            firmwareChangeTold = true;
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
    AddStationOptions(*station, options);
    // CLI11 keeps a reference to options.file and fills it while parsing, so `options` must
    // outlive the parsing of `app`.
    station->add_option("FILE", options.file, "The firmware file (.hex or .bin)")->required();
    return station;
}

int StationCommand(const StationOptions& options, std::FILE* out, std::FILE* err) {
    if (const std::wstring problem = FirmwareFileProblem(options.file); !problem.empty()) {
        Print(err, L"qvx-flash: " + problem);
        return 1;
    }
    StationSetup setup;
    if (const std::optional<StationOptionRefusal> refused = ReadFixture(options, setup)) {
        std::fprintf(err, "qvx-flash: %s\n", refused->text.c_str());
        return refused->status;
    }
    if (!ReadFirmware(options, setup, out, err)) {
        return 1;
    }
    setup.program =
        stationProgramForTesting.empty() ? OwnProgramPath() : WidenAnsi(stationProgramForTesting);
    ReadRunOptions(options, setup);

    Station station(std::move(setup));
    if (std::string problem; !station.Start(problem)) {
        const bool log = station.RefusedFile() == Station::File::Log;
        Print(err, std::wstring(log ? L"qvx-flash: --log " : L"qvx-flash: --metrics ") +
                       EscapeControls(ArgumentText(log ? options.logPath : options.metricsPath)) +
                       L": cannot be written (" + WidenAnsi(problem) + L")");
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
