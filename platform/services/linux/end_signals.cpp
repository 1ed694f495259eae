#include "end_signals.h"

#include <csignal>
#include <pthread.h>
#include <thread>

void CleanUpOnEndSignals(std::function<void()> cleanUp) {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        sigaddset(&signals, signal);
    }
    // Threads started later inherit the mask: only sigwait below takes these signals, on
    // a thread where any work is safe, unlike in a signal handler.
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, cleanUp = std::move(cleanUp)] {
        int received = 0;
        while (::sigwait(&signals, &received) != 0) {
        }
        cleanUp();
        std::signal(received, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, received);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(received);
    }).detach();
}
