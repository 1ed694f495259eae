/*
 * Forks child processes that do nothing but count, and keeps their ids so that the destructor can
 * kill and reap the same children.
 */
#include "BusyCores.h"

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

BusyCores::BusyCores() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;) {
                spin = spin + 1;
            }
        }
        // A failed fork gives -1, which must stay out of the list: kill(-1, SIGKILL) would reach
        // far beyond these children.
        if (pid > 0) {
            processes.push_back(pid);
        }
    }
}

BusyCores::~BusyCores() {
    for (const pid_t pid : processes) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}
