// SIGINT and SIGTERM while a command runs: they stop its transfers rather than the
// process, so that every port is closed properly and the outcome is told.
#pragma once

#include <csignal>

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // The signal received since construction, or 0.
    int Received() const;

private:
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
};
