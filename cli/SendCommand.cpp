#include "../app/LoaderState.h"
#include "../discovery/FindController.h"
#include "../platform/text.h"
#include "../programming/TransferMonitor.h"
#include "../programming/TransferWorker.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "FirmwareFileCheck.h"
#include "PortArgument.h"
#include "ProgressLine.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM during a transfer stop it rather than the process, so that the
// port is closed properly and the outcome is told.
std::atomic<int> stopSignal{0};

class StopSignals {
public:
    StopSignals() {
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = [](int signal) { stopSignal = signal; };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInt);
        ::sigaction(SIGTERM, &action, &previousTerm);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &previousInt, nullptr);
        ::sigaction(SIGTERM, &previousTerm, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int Received() const { return stopSignal.load(); }

private:
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
};

} // namespace

int SendCommand(const std::string& file, const std::string& portOption, std::FILE* out,
                std::FILE* err) {
    if (const std::string problem = FirmwareFileProblem(file); !problem.empty()) {
        Print(err, L"qvx-flash: " + WidenAnsi(problem));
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
    if (!ScanCommand(file, out, err)) {
        return 1;
    }

    StopSignals stopSignals;
    StartedTransfer transfer =
        StartTransferWorker(loaderState.FirmwarePath, loaderState.ControllerPort);

    ProgressLine progress(err, ::isatty(::fileno(err)) != 0);
    TransferWatch watch;
    watch.onPoll = [&](std::uint32_t sent, bool) {
        progress.Show(sent, loaderState.TotalRecords.load());
    };
    watch.stopRequested = [&] { return stopSignals.Received() != 0; };
    const WatchResult watched = WatchTransfer(transfer.number, watch);
    const int stoppedBy = watched.end == WatchEnd::Stopped ? stopSignals.Received() : 0;
    // The worker closes the port before it ends, a given-up one within a second: a
    // terminal tool may wait for that, so that the port is free when it exits.
    transfer.thread.join();
    progress.Finish(watched.linesSent, loaderState.TotalRecords.load());
    if (watched.end == WatchEnd::Stalled) {
        Print(err, StallMessage(watched.linesSent, loaderState.FirmwarePath));
    }
    if (stoppedBy != 0) {
        std::fprintf(err, "qvx-flash: stopped by %s after %u records\n",
                     stoppedBy == SIGINT ? "SIGINT" : "SIGTERM", watched.linesSent);
    }
    const bool sent = loaderState.LastOutcome.load() == TransferOutcome::Sent;
    Print(out, OutcomeText(loaderState.LastOutcome.load()));
    if (stoppedBy != 0) {
        return 128 + stoppedBy;
    }
    return sent ? 0 : 1;
}
