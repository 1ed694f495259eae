// Watches a running transfer from the thread that started it: polls its count every
// 250 ms, lets the caller show the progress, and gives the transfer up when the count
// has not moved for 5 seconds or the caller asks it to stop.
#pragma once

#include "../state/LoaderState.h"

#include <cstdint>
#include <functional>
#include <string>

struct TransferWatch {
    // At every poll, with the count just read; `moved` when it differs from the last
    // one seen. A total of 0 has been replaced by 1000 at the first progress already.
    std::function<void(std::uint32_t sent, bool moved)> onPoll;
    // Waits out one poll interval; a plain sleep when not given.
    std::function<void(unsigned milliseconds)> wait;
    // Asked after each wait: true ends the watch and gives the transfer up.
    std::function<bool()> stopRequested;
};

enum class WatchEnd { Ended, Stalled, Stopped };

struct WatchResult {
    WatchEnd end;
    std::uint32_t linesSent; // the count when the watch ended
};

inline constexpr unsigned PollIntervalMilliseconds = 250;
inline constexpr double StallTimeoutSeconds = 5.0;
inline constexpr std::uint32_t SubstituteTotal = 1000;

// Returns once the worker of transfer `number` has ended, or has been given up: after
// a stall or a stop the transfer is given up before this returns, so that nothing more
// goes out while the caller reports it.
WatchResult WatchTransfer(std::uint32_t number, const TransferWatch& watch);

// The time-out message, naming the line reached and the file, cut to the message buffer.
std::wstring StallMessage(std::uint32_t linesSent, const std::wstring& firmwarePath);

// What the user is told once a transfer is over: complete only when it ended as sent.
std::wstring OutcomeText(TransferOutcome outcome);
