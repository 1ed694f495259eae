// The requests to stop (Ctrl+C, SIGTERM) while a command runs: they stop its transfers
// rather than the process, so that every port is closed properly and the outcome is told.
#pragma once

#include <memory>

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // The signal received since construction (SIGINT or SIGTERM), or 0.
    int Received() const;

private:
    // The handlers in place before, put back at the end: each side's own.
    struct Previous;
    std::unique_ptr<Previous> previous;
};
