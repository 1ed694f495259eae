#include "../app/LoaderState.h"
#include "../platform/path_name.h"
#include "../platform/port_argument.h"
#include "../platform/process.h"
#include "../platform/text.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "FirmwareFileCheck.h"
#include "Sha256.h"
#include "StationLog.h"
#include "StationTable.h"
#include "StationTransfer.h"
#include "StationUnits.h"
#include "StopSignals.h"
#include "UsbSerialPorts.h"

#include <algorithm>
#include <unistd.h>

namespace {

// A transfer that has said nothing for this long hangs: its process reports at every
// poll, and even a stalled one gives up after 5 seconds and lets go of its port.
constexpr auto SilenceLimit = std::chrono::seconds(15);
constexpr auto PollInterval = std::chrono::milliseconds(250);

std::string stationProgramForTesting;

// A port of the fixture is the unit of the USB device that has it, if one does.
std::wstring UnitOfPort(const std::string& port) {
    const std::wstring name = WidenAnsi(port);
    for (const UsbSerialPort& entry : ListUsbSerialPorts()) {
        if (entry.port == name && !entry.unit.empty()) {
            return entry.unit;
        }
    }
    return name;
}

StationRow::State RowState(TransferResult result) {
    switch (result) {
    case TransferResult::Complete:
        return StationRow::State::Complete;
    case TransferResult::Stopped:
        return StationRow::State::Stopped;
    case TransferResult::Failed:
        break;
    }
    return StationRow::State::Failed;
}

struct Transfer {
    std::unique_ptr<StationTransfer> transfer;
    std::size_t row;
    bool ended = false;
};

} // namespace

void SetStationProgramForTesting(std::string program) {
    stationProgramForTesting = std::move(program);
}

int StationCommand(const StationOptions& options, std::FILE* out, std::FILE* err) {
    if (const std::wstring problem = FirmwareFileProblem(options.file); !problem.empty()) {
        Print(err, L"qvx-flash: " + problem);
        return 1;
    }
    std::vector<std::string> fixture;
    for (const std::string& option : options.ports) {
        const PortArgument port = ResolvePortArgument(option);
        if (port.verdict != PortArgument::Verdict::Port) {
            std::fprintf(err, "qvx-flash: --port %s: %s\n", option.c_str(), port.problem.c_str());
            return port.verdict == PortArgument::Verdict::Malformed ? 2 : 1;
        }
        if (std::find(fixture.begin(), fixture.end(), port.name) != fixture.end()) {
            std::fprintf(err, "qvx-flash: --port %s: the port is given twice\n", option.c_str());
            return 2;
        }
        fixture.push_back(port.name);
    }
    // Refused before anything starts when it cannot be sent whole.
    if (!ScanCommand(options.file, out, err)) {
        return 1;
    }
    // Each transfer is given the full path that the scan read.
    const std::wstring firmwarePath = loaderState.FirmwarePath;
    const std::uint32_t total = loaderState.TotalRecords.load();
    const std::optional<std::string> sha256 = Sha256OfFile(SystemPath(firmwarePath));
    if (!sha256) {
        Print(err, L"qvx-flash: " + ArgumentText(options.file) +
                       L": cannot be read; the file cannot be sent whole");
        return 1;
    }
    StationLog log;
    if (std::string problem; !log.Open(ArgumentText(options.logPath), problem)) {
        std::fprintf(err, "qvx-flash: --log %s: cannot be written (%s)\n", options.logPath.c_str(),
                     problem.c_str());
        return 1;
    }
    const std::wstring program =
        stationProgramForTesting.empty() ? OwnProgramPath() : WidenAnsi(stationProgramForTesting);

    StopSignals stopSignals;
    auto wake = std::make_shared<StationWake>();
    StationTable table(err, ::isatty(::fileno(err)) != 0);
    std::vector<StationRow> rows;
    std::vector<Transfer> transfers;
    UnitBook book(options.again);
    ControllerWatch watch;
    std::uint32_t started = 0;
    std::uint32_t ended = 0;
    std::uint32_t complete = 0;
    std::uint32_t failed = 0;
    std::uint32_t stopped = 0;
    bool logFailed = false;

    const auto start = [&](const std::string& port, const std::wstring& unit) {
        if (options.count != 0 && started >= options.count) {
            return;
        }
        rows.push_back({port, unit, 0, total, StationRow::State::Programming, L""});
        transfers.push_back(
            {std::make_unique<StationTransfer>(program, firmwarePath, port, unit, wake),
             rows.size() - 1});
        book.Started(unit);
        ++started;
    };
    for (const std::string& port : fixture) {
        start(port, UnitOfPort(port));
    }

    int stoppedBy = 0;
    for (;;) {
        if (stoppedBy == 0 && (stoppedBy = stopSignals.Received()) != 0) {
            for (Transfer& t : transfers) {
                t.transfer->RequestStop();
            }
        }
        if (fixture.empty() && stoppedBy == 0) {
            for (const PresentController& controller : watch.Poll()) {
                const std::string port = NarrowForLocale(controller.port);
                switch (book.Arrived(controller.unit)) {
                case UnitBook::Arrival::Program:
                    start(port, controller.unit);
                    break;
                case UnitBook::Arrival::AlreadyDone:
                    for (StationRow& row : rows) {
                        if (row.unit == controller.unit) {
                            row.port = port;
                            row.state = StationRow::State::AlreadyDone;
                        }
                    }
                    break;
                case UnitBook::Arrival::Busy:
                    break;
                }
            }
        }

        for (Transfer& t : transfers) {
            if (t.ended) {
                continue;
            }
            t.transfer->EndIfSilentFor(SilenceLimit);
            const TransferView view = t.transfer->View();
            StationRow& row = rows[t.row];
            row.sent = view.sent;
            if (view.total != 0) {
                row.total = view.total;
            }
            if (!view.ended) {
                continue;
            }
            t.ended = true;
            ++ended;
            row.state = RowState(view.result);
            row.message = view.message;
            (view.result == TransferResult::Complete  ? complete
             : view.result == TransferResult::Stopped ? stopped
                                                      : failed)++;
            book.Ended(t.transfer->Unit(), view.result == TransferResult::Complete);
            const StationRecord record{
                t.transfer->Port(), t.transfer->Unit(), firmwarePath, *sha256,      view.sent,
                row.total,          view.result,        view.message, view.started, view.ended_at};
            if (std::string problem; !log.Write(record, problem)) {
                std::fprintf(err, "qvx-flash: --log %s: a record was not written (%s)\n",
                             options.logPath.c_str(), problem.c_str());
                logFailed = true;
            }
        }
        table.Show(rows);

        const bool allEnded = ended == transfers.size();
        const bool countReached = options.count != 0 && ended >= options.count;
        if (allEnded && (!fixture.empty() || stoppedBy != 0 || countReached)) {
            break;
        }
        wake->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(PollInterval));
    }
    table.Finish(rows);
    transfers.clear();

    std::fprintf(out, "%u complete, %u failed", complete, failed);
    if (stopped != 0) {
        std::fprintf(out, ", %u stopped", stopped);
    }
    std::fprintf(out, "\n");
    std::fflush(out);
    if (stoppedBy != 0) {
        return 128 + stoppedBy;
    }
    return failed == 0 && stopped == 0 && !logFailed ? 0 : 1;
}
