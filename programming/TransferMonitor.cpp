/*
 * Polls the shared counters that the worker updates until the transfer ends, stalls or is stopped,
 * and words the result for the user. Each round reports progress, waits, then tests for a stop
 * before a stall, so a stop wins when both hold.
 */
#include "TransferMonitor.h"

#include "../platform/services/escaped_text.h"
#include "../platform/services/stall_clock.h"
#include "../platform/services/text.h"
#include "TransferWorker.h"

#include <chrono>
#include <ctime>
#include <thread>

WatchResult WatchTransfer(std::uint32_t number, const TransferWatch& watch) {
    std::time_t lastProgress = StallClockSeconds();
    std::uint32_t lastSeen = 0;
    WatchEnd end = WatchEnd::Ended;
    while (loaderState.TransferActive.load()) {
        const std::uint32_t sent = loaderState.LinesSent.load();
        const bool moved = sent != lastSeen;
        if (moved) {
            // The shared field itself, which the percentage of every later poll reads.
            if (loaderState.TotalRecords.load() == 0) {
                // The worker got its own copy of the total when it started, so this does not
                // change where it stops.
                loaderState.TotalRecords.store(SubstituteTotal);
            }
        }
        if (watch.onPoll) {
            watch.onPoll(sent, moved);
        }
        if (moved) {
            lastProgress = StallClockSeconds();
            lastSeen = loaderState.LinesSent.load();
        } else {
            lastSeen = sent;
        }

        if (watch.wait) {
            watch.wait(PollIntervalMilliseconds);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(PollIntervalMilliseconds));
        }

        if (watch.stopRequested && watch.stopRequested()) {
            end = WatchEnd::Stopped;
            break;
        }
        // With the last progress seen at second 100, the watch ends at the first check that reads
        // 105 or later.
        if (std::difftime(StallClockSeconds(), lastProgress) >= StallTimeoutSeconds) {
            end = WatchEnd::Stalled;
            break;
        }
    }
    const std::uint32_t linesSent = loaderState.LinesSent.load();
    // A transfer that ended by itself keeps the outcome its worker stored; giving it up would
    // overwrite that with Failed.
    if (end != WatchEnd::Ended) {
        GiveUpTransfer(number);
    }
    return {end, linesSent};
}

std::wstring StallMessage(std::uint32_t linesSent, const std::wstring& firmwarePath) {
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength,
               L"Timeout while sending data from Line: %d\nof file: %s.",
               static_cast<int>(linesSent), EscapeControls(firmwarePath).c_str());
    return message;
}

// Anything but Sent, Running included, reads as a failure.
std::wstring OutcomeText(TransferOutcome outcome) {
    return outcome == TransferOutcome::Sent
               ? L"Programming Complete: Controller should reboot."
               : L"Programming Failed: Scan for the controller and try again.";
}
