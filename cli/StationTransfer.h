// One transfer of the station: qvx-flash run as a child process that sends the file
// to one port, as `send` does, and tells the station how it goes. Each transfer has a
// process, and so a loader state, of its own: a stall, a crash or a hang in one cannot
// touch the others.
#pragma once

#include "TransferReport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Wakes the station when a transfer has ended.
struct StationWake {
    std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;
    void Notify();
    void WaitFor(std::chrono::milliseconds timeout);
};

struct TransferView {
    bool ended = false;
    std::uint32_t sent = 0;
    std::uint32_t total = 0;
    TransferResult result = TransferResult::Failed;
    // What the user was shown, line after line: the messages, then the outcome.
    std::wstring message;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended_at;
};

class StationTransfer {
public:
    // Starts `program` to send `file` to `port`; a transfer that cannot be started has
    // ended at once as failed, saying why.
    StationTransfer(const std::string& program, const std::string& file, std::string port,
                    std::wstring unit, std::shared_ptr<StationWake> wake);
    ~StationTransfer();
    StationTransfer(const StationTransfer&) = delete;
    StationTransfer& operator=(const StationTransfer&) = delete;

    const std::string& Port() const { return port; }
    const std::wstring& Unit() const { return unit; }
    TransferView View() const;

    // Stops the transfer as SIGINT stops `send`: it is given up and its port closed.
    void RequestStop();
    // Ends a transfer whose process has said nothing for `silence`: it is failed, and
    // the station no longer waits for it.
    void EndIfSilentFor(std::chrono::seconds silence);

    struct Shared;

private:
    std::string port;
    std::wstring unit;
    std::shared_ptr<Shared> shared;
};
