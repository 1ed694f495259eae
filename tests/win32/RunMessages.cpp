/*
 * Polls a condition on the calling thread and, between checks, dispatches whatever that thread's
 * queue holds, so its windows go on answering while the caller waits.
 */
#include "RunMessages.h"

#include "../platform/MessageWindow.h"

#include <windows.h>

#include <thread>

bool RunMessagesFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    // The condition is tested before the clock, so one that already holds gives true even with a
    // limit of zero.
    while (!condition()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the thread's messages until `condition` holds, for up to ten seconds.
bool RunMessagesUntil(const std::function<bool()>& condition) {
    return RunMessagesFor(condition, std::chrono::seconds(10));
}
