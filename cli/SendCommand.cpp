#include "../app/LoaderState.h"
#include "../discovery/FindController.h"
#include "../platform/stall_clock.h"
#include "../platform/text.h"
#include "../programming/TransferWorker.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "FirmwareFileCheck.h"
#include "../platform/port_argument.h"
#include "ProgressLine.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

constexpr double StallTimeoutSeconds = 5.0;
constexpr auto PollInterval = std::chrono::milliseconds(250);
const std::wstring Complete = L"Programming Complete: Controller should reboot.";
const std::wstring Failed = L"Programming Failed: Scan for the controller and try again.";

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
                std::FILE* err, bool showProgress) {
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
    if (!ScanCommand(file, out, err)) {
        return 1;
    }

    StopSignals stopSignals;
    StartedTransfer transfer =
        StartTransferWorker(loaderState.FirmwarePath, loaderState.ControllerPort);

    std::optional<ProgressLine> progress;
    if (showProgress) {
        progress.emplace(err, ::isatty(::fileno(err)) != 0);
    }
    std::time_t lastProgress = StallClockSeconds();
    std::uint32_t lastSeen = 0;
    bool timedOut = false;
    int stoppedBy = 0;
    while (loaderState.TransferActive.load()) {
        const std::uint32_t sent = loaderState.LinesSent.load();
        if (sent != lastSeen) {
            // As the window does: a total of 0 counts as 1000 for the percentage.
            if (loaderState.TotalRecords.load() == 0) {
                loaderState.TotalRecords.store(1000);
            }
            lastProgress = StallClockSeconds();
        }
        lastSeen = sent;
        if (progress) {
            progress->Show(sent, loaderState.TotalRecords.load());
        }
        std::this_thread::sleep_for(PollInterval);
        if ((stoppedBy = stopSignals.Received()) != 0) {
            break;
        }
        if (std::difftime(StallClockSeconds(), lastProgress) >= StallTimeoutSeconds) {
            timedOut = true;
            break;
        }
    }
    const std::uint32_t linesSent = loaderState.LinesSent.load();
    if (timedOut || stoppedBy != 0) {
        // Stopped before anything is said, so that nothing more goes out meanwhile.
        GiveUpTransfer(transfer.number);
    }
    // The worker closes the port before it ends, a given-up one within a second: a
    // terminal tool may wait for that, so that the port is free when it exits.
    transfer.thread.join();
    if (progress) {
        progress->Finish(linesSent, loaderState.TotalRecords.load());
    }
    if (timedOut) {
        wchar_t message[255] = {};
        swprintf_s(message, 255, L"Timeout while sending data from Line: %d\nof file: %s.",
                   static_cast<int>(linesSent), loaderState.FirmwarePath.c_str());
        Print(err, message);
    }
    if (stoppedBy != 0) {
        std::fprintf(err, "qvx-flash: stopped by %s after %u records\n",
                     stoppedBy == SIGINT ? "SIGINT" : "SIGTERM", linesSent);
    }
    const bool sent = loaderState.LastOutcome.load() == TransferOutcome::Sent;
    Print(out, sent ? Complete : Failed);
    if (stoppedBy != 0) {
        return 128 + stoppedBy;
    }
    return sent ? 0 : 1;
}
