// The C runtime's signals under the POSIX sigaction names that qvx-flash is written
// against. Ctrl+C and Ctrl+Break reach the program as SIGINT; SIGTERM comes only from
// raise(). As with the runtime's signal(), a handler serves once and then the default
// applies again.
#pragma once

#include_next <signal.h>

#include <sys/types.h>

typedef _sigset_t sigset_t;

struct sigaction {
    void (*sa_handler)(int);
    sigset_t sa_mask;
    int sa_flags;
};

inline int sigemptyset(sigset_t* set) {
    *set = 0;
    return 0;
}

inline int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
    // The runtime tells a handler only by replacing it: put the old one back when only
    // asked.
    void (*const handler)(int) = action != nullptr ? action->sa_handler : SIG_DFL;
    void (*const old)(int) = ::signal(signal, handler);
    if (old == SIG_ERR) {
        return -1;
    }
    if (action == nullptr) {
        ::signal(signal, old);
    }
    if (previous != nullptr) {
        *previous = {};
        previous->sa_handler = old;
    }
    return 0;
}
