#include "../discovery/FindController.h"
#include "../firmware/FirmwareFileCheck.h"
#include "../platform/services/escaped_text.h"
#include "../platform/services/port_argument.h"
#include "../platform/services/stop_signals.h"
#include "../platform/services/terminal.h"
#include "../platform/services/text.h"
#include "../programming/TransferMonitor.h"
#include "../programming/TransferWorker.h"
#include "../state/LoaderState.h"
#include "../station/TransferReport.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "ProgressLine.h"

#include <csignal>
#include <optional>

namespace {

// Puts the controller's port into the shared state: the one that discovery finds, or
// the one that --port names. The exit status when there is none to send to.
std::optional<int> ChooseControllerPort(const std::string& portOption, std::FILE* err) {
    if (portOption.empty()) {
        loaderState.ControllerPort = FindController();
        if (!loaderState.ControllerFound || ControllerAbsent(loaderState.ControllerPort)) {
            std::fprintf(err,
                         "qvx-flash: no Velkar controller found; connect one or give --port\n");
            return 1;
        }
        return std::nullopt;
    }
    const PortArgument port = ResolvePortArgument(portOption);
    if (port.verdict != PortArgument::Verdict::Port) {
        Print(err, L"qvx-flash: --port " + EscapeControls(ArgumentText(portOption)) + L": " +
                       WidenAnsi(port.problem));
        return port.verdict == PortArgument::Verdict::Malformed ? 2 : 1;
    }
    loaderState.ControllerPort = WidenAnsi(port.name);
    return std::nullopt;
}

struct TransferEnd {
    WatchResult watched;
    int stoppedBy; // the signal that stopped the transfer, or 0
};

// Runs the transfer to its end, showing its progress on `err` and reporting it to the
// station on `report`; a stop signal gives it up.
TransferEnd RunTransfer(std::FILE* err, bool showProgress, std::FILE* report) {
    StopSignals stopSignals;
    StartedTransfer transfer =
        StartTransferWorker(loaderState.FirmwarePath, loaderState.ControllerPort);

    std::optional<ProgressLine> progress;
    if (showProgress) {
        progress.emplace(err, IsTerminal(err));
    }
    TransferWatch watch;
    watch.onPoll = [&](std::uint32_t sent, bool) {
        if (report != nullptr) {
            ReportProgress(report, sent);
        }
        if (progress) {
            progress->Show(sent, loaderState.TotalRecords.load());
        }
    };
    watch.stopRequested = [&] { return stopSignals.Received() != 0; };
    const WatchResult watched = WatchTransfer(transfer.number, watch);
    const int stoppedBy = watched.end == WatchEnd::Stopped ? stopSignals.Received() : 0;
    // The worker closes the port before it ends, a given-up one within a second: a
    // terminal tool may wait for that, so that the port is free when it exits.
    transfer.thread.join();
    if (progress) {
        progress->Finish(watched.linesSent, loaderState.TotalRecords.load());
    }
    return {watched, stoppedBy};
}

// Tells how the transfer ended, and returns the exit status.
int TellTransferEnd(const TransferEnd& end, std::FILE* out, std::FILE* err, std::FILE* report,
                    const std::wstring& shownAs) {
    const std::uint32_t linesSent = end.watched.linesSent;
    if (end.watched.end == WatchEnd::Stalled) {
        Print(err, StallMessage(linesSent, shownAs.empty() ? loaderState.FirmwarePath : shownAs));
    }
    if (end.stoppedBy != 0) {
        std::fprintf(err, "qvx-flash: stopped by %s after %u records\n",
                     end.stoppedBy == SIGINT ? "SIGINT" : "SIGTERM", linesSent);
    }
    const bool sent = loaderState.LastOutcome.load() == TransferOutcome::Sent;
    Print(out, OutcomeText(loaderState.LastOutcome.load()));
    if (report != nullptr) {
        ReportEnd(report,
                  end.stoppedBy != 0 ? TransferResult::Stopped
                  : sent             ? TransferResult::Complete
                                     : TransferResult::Failed,
                  linesSent);
    }
    if (end.stoppedBy != 0) {
        return 128 + end.stoppedBy;
    }
    return sent ? 0 : 1;
}

} // namespace

int SendCommand(const std::string& file, const std::string& portOption, std::FILE* out,
                std::FILE* err, bool showProgress, std::FILE* report, const std::wstring& shownAs) {
    if (const std::wstring problem = FirmwareFileProblem(file); !problem.empty()) {
        Print(err, L"qvx-flash: " + problem);
        return 1;
    }
    if (const std::optional<int> status = ChooseControllerPort(portOption, err)) {
        return *status;
    }
    // The station has written the block copy already, once for all its transfers.
    if (!ScanCommand(file, out, err, false, report == nullptr)) {
        return 1;
    }
    if (report != nullptr) {
        ReportTotal(report, loaderState.TotalRecords.load());
    }
    return TellTransferEnd(RunTransfer(err, showProgress, report), out, err, report, shownAs);
}
