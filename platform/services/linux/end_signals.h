// The signals by which a desktop or a terminal ends a program: SIGTERM at log-out or
// from a task manager, SIGHUP when its terminal goes, SIGINT for Ctrl-C.
#pragma once

#include <functional>

// From now on, one of those signals runs `cleanUp` on a thread of its own, then ends the
// process by that signal, as if it had not been caught. Call it before the process
// starts any other thread, so that every thread leaves those signals to that one.
void CleanUpOnEndSignals(std::function<void()> cleanUp);
