/*
 * Gives the system time, or the test clock's while one is set; that clock runs under the mutex, so
 * it must not call back in here.
 */
#include "calendar_clock.h"

#include <mutex>

namespace {
std::mutex clockMutex;
std::function<std::time_t()> testClock;
} // namespace

std::time_t CalendarTime() {
    std::lock_guard lock(clockMutex);
    return testClock ? testClock() : std::time(nullptr);
}

void SetCalendarClockForTesting(std::function<std::time_t()> clock) {
    std::lock_guard lock(clockMutex);
    testClock = std::move(clock);
}
