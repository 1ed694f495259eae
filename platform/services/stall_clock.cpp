/*
 * Reads whole seconds from the steady clock, or from a replacement clock while one is set.
 */
#include "stall_clock.h"

#include <chrono>
#include <mutex>

namespace {
std::mutex clockMutex;
std::function<std::time_t()> testClock;
} // namespace

std::time_t StallClockSeconds() {
    std::lock_guard lock(clockMutex);
    if (testClock) {
        // Runs under the lock, so the supplied clock must not call either function here.
        return testClock();
    }
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::time_t>(
        std::chrono::duration_cast<std::chrono::seconds>(sinceStart).count());
}

void SetStallClockForTesting(std::function<std::time_t()> clock) {
    std::lock_guard lock(clockMutex);
    testClock = std::move(clock);
}
