// One transfer of the station: qvx-flash run as a child process that sends the file
// to one port, as `send` does, and tells the station how it goes. Each transfer has a
// process, and so a loader state, of its own: a stall, a crash or a hang in one cannot
// touch the others.
#pragma once

#include "TransferReport.h"
#include "TransferStatus.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Wakes the station when a transfer has ended: a thread that waits for it, or a
// window's event loop through its handler.
struct StationWake {
    std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;
    std::function<void()> handler;
    void Notify();
    void WaitFor(std::chrono::milliseconds timeout);
};

class StationTransfer {
public:
    // Starts `program` to send `file` to the port of `status`, which names the unit;
    // a transfer that cannot be started has ended at once as failed, saying why.
    // `options` go before the file: those that name the unit as the USB device list
    // showed it at the port, for the transfer to check that the port is still that
    // unit's (none for a fixture), and the name of the file that `file` is a copy of.
    StationTransfer(const std::wstring& program, const std::wstring& file, TransferStatus status,
                    const std::vector<std::wstring>& options, std::shared_ptr<StationWake> wake);
    ~StationTransfer();
    StationTransfer(const StationTransfer&) = delete;
    StationTransfer& operator=(const StationTransfer&) = delete;

    TransferStatus Status() const;

    // Stops the transfer as SIGINT stops `send`: it is given up and its port closed.
    void RequestStop();
    // Ends a transfer whose process has said nothing for `silence`: it is failed, and
    // the station no longer waits for it.
    void EndIfSilentFor(std::chrono::seconds silence);
    // Its unit's serial number turns out to be on another unit too; its message will
    // start by saying so, unless it has ended already.
    void MarkSerialNotUnique();
    // Its unit, which it completed, is back, at `port`.
    void MarkReturnedDone(const std::string& port);

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
};
