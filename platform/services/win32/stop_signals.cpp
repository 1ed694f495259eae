#include "../stop_signals.h"

#include <atomic>
#include <csignal>

// The C runtime's signals: Ctrl+C and Ctrl+Break reach the program as SIGINT; SIGTERM
// comes only from raise(). A handler serves once, then the runtime's default applies.
namespace {

std::atomic<int> stopSignal{0};

using Handler = void (*)(int);

} // namespace

struct StopSignals::Previous {
    Handler interrupt = SIG_DFL;
    Handler terminate = SIG_DFL;
};

StopSignals::StopSignals() : previous(std::make_unique<Previous>()) {
    stopSignal = 0;
    const Handler note = [](int signal) { stopSignal = signal; };
    previous->interrupt = std::signal(SIGINT, note);
    previous->terminate = std::signal(SIGTERM, note);
}

StopSignals::~StopSignals() {
    if (previous->interrupt != SIG_ERR) {
        std::signal(SIGINT, previous->interrupt);
    }
    if (previous->terminate != SIG_ERR) {
        std::signal(SIGTERM, previous->terminate);
    }
}

int StopSignals::Received() const {
    return stopSignal.load();
}
