/*
 * Records SIGINT and SIGTERM in one atomic number while a StopSignals lives, and puts the earlier
 * handlers back afterwards.
 */
#include "StopSignals.h"

#include <atomic>

namespace {

std::atomic<int> stopSignal{0};

} // namespace

StopSignals::StopSignals() {
    // Cleared before the handlers go in, so that a signal arriving straight after is kept.
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = [](int signal) { stopSignal = signal; };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals() {
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
}

int StopSignals::Received() const {
    return stopSignal.load();
}
