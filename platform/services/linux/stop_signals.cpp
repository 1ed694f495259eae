/*
 * Records SIGINT or SIGTERM in a process-wide atomic while a StopSignals object lives, then
 * restores the earlier handlers.
 */
#include "../stop_signals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> stopSignal{0};

} // namespace

struct StopSignals::Previous {
    struct sigaction interrupt {};
    struct sigaction terminate {};
};

StopSignals::StopSignals() : previous(std::make_unique<Previous>()) {
    stopSignal = 0;
    struct sigaction action {};
    // The handler only stores the number. With no SA_RESTART flag, a read blocked at that moment
    // fails with EINTR.
    action.sa_handler = [](int signal) { stopSignal = signal; };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previous->interrupt);
    ::sigaction(SIGTERM, &action, &previous->terminate);
}

StopSignals::~StopSignals() {
    ::sigaction(SIGINT, &previous->interrupt, nullptr);
    ::sigaction(SIGTERM, &previous->terminate, nullptr);
}

int StopSignals::Received() const {
    return stopSignal.load();
}
