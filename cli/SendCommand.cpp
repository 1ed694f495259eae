#include "../app/LoaderState.h"
#include "../discovery/FindController.h"
#include "../platform/port_argument.h"
#include "../platform/text.h"
#include "../programming/TransferMonitor.h"
#include "../programming/TransferWorker.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "FirmwareFileCheck.h"
#include "ProgressLine.h"
#include "StopSignals.h"
#include "TransferReport.h"

#include <csignal>
#include <optional>
#include <unistd.h>

int SendCommand(const std::string& file, const std::string& portOption, std::FILE* out,
                std::FILE* err, bool showProgress, std::FILE* report) {
    if (const std::wstring problem = FirmwareFileProblem(file); !problem.empty()) {
        Print(err, L"qvx-flash: " + problem);
        return 1;
    }
    if (portOption.empty()) {
        loaderState.ControllerPort = FindController();
        if (!loaderState.ControllerFound || ControllerAbsent(loaderState.ControllerPort)) {
            std::fprintf(err,
                         "qvx-flash: no Velkar controller found; connect one or give --port\n");
            return 1;
        }
    } else {
        const PortArgument port = ResolvePortArgument(portOption);
        if (port.verdict != PortArgument::Verdict::Port) {
            std::fprintf(err, "qvx-flash: --port %s: %s\n", portOption.c_str(),
                         port.problem.c_str());
            return port.verdict == PortArgument::Verdict::Malformed ? 2 : 1;
        }
        loaderState.ControllerPort = WidenAnsi(port.name);
    }
    // The station has written the block copy already, once for all its transfers.
    if (!ScanCommand(file, out, err, false, report == nullptr)) {
        return 1;
    }
    if (report != nullptr) {
        ReportTotal(report, loaderState.TotalRecords.load());
    }

    StopSignals stopSignals;
    StartedTransfer transfer =
        StartTransferWorker(loaderState.FirmwarePath, loaderState.ControllerPort);

    std::optional<ProgressLine> progress;
    if (showProgress) {
        progress.emplace(err, ::isatty(::fileno(err)) != 0);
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
    if (watched.end == WatchEnd::Stalled) {
        Print(err, StallMessage(watched.linesSent, loaderState.FirmwarePath));
    }
    if (stoppedBy != 0) {
        std::fprintf(err, "qvx-flash: stopped by %s after %u records\n",
                     stoppedBy == SIGINT ? "SIGINT" : "SIGTERM", watched.linesSent);
    }
    const bool sent = loaderState.LastOutcome.load() == TransferOutcome::Sent;
    Print(out, OutcomeText(loaderState.LastOutcome.load()));
    if (report != nullptr) {
        ReportEnd(report,
                  stoppedBy != 0 ? TransferResult::Stopped
                  : sent         ? TransferResult::Complete
                                 : TransferResult::Failed,
                  watched.linesSent);
    }
    if (stoppedBy != 0) {
        return 128 + stoppedBy;
    }
    return sent ? 0 : 1;
}
