#include "../app/LoaderState.h"
#include "../discovery/FindController.h"
#include "../platform/stall_clock.h"
#include "../platform/text.h"
#include "../programming/TransferWorker.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "ProgressLine.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

constexpr double StallTimeoutSeconds = 5.0;
constexpr auto PollInterval = std::chrono::milliseconds(250);
const std::wstring Complete = L"Programming Complete: Controller should reboot.";
const std::wstring Failed = L"Programming Failed: Scan for the controller and try again.";

} // namespace

int SendCommand(const std::string& file, const std::string& portOption, std::FILE* out,
                std::FILE* err) {
    if (!std::filesystem::is_regular_file(file)) {
        std::fprintf(err, "qvx-flash: %s: no such file\n", file.c_str());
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
        loaderState.ControllerPort = WidenAnsi(portOption);
    }
    if (!ScanCommand(file, out, err)) {
        return 1;
    }

    StartedTransfer transfer =
        StartTransferWorker(loaderState.FirmwarePath, loaderState.ControllerPort);

    ProgressLine progress(err, ::isatty(::fileno(err)) != 0);
    std::time_t lastProgress = StallClockSeconds();
    std::uint32_t lastSeen = 0;
    bool timedOut = false;
    while (loaderState.TransferActive.load()) {
        const std::uint32_t sent = loaderState.LinesSent.load();
        if (sent != lastSeen) {
            // As the window does: a total of 0 counts as 1000.
            if (loaderState.TotalRecords.load() == 0) {
                loaderState.TotalRecords.store(1000);
            }
            lastProgress = StallClockSeconds();
        }
        lastSeen = sent;
        progress.Show(sent, loaderState.TotalRecords.load());
        std::this_thread::sleep_for(PollInterval);
        if (std::difftime(StallClockSeconds(), lastProgress) >= StallTimeoutSeconds) {
            timedOut = true;
            break;
        }
    }
    progress.Finish(loaderState.LinesSent.load(), loaderState.TotalRecords.load());
    transfer.thread.detach();
    if (timedOut) {
        wchar_t message[255] = {};
        swprintf_s(message, 255, L"Timeout while sending data from Line: %d\nof file: %s.",
                   static_cast<int>(loaderState.LinesSent.load()),
                   loaderState.FirmwarePath.c_str());
        Print(err, message);
        GiveUpTransfer(transfer.number);
    }
    const bool sent = loaderState.LastOutcome.load() == TransferOutcome::Sent;
    Print(out, sent ? Complete : Failed);
    return sent ? 0 : 1;
}
