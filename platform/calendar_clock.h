// The calendar time in whole seconds, which the stall time-out counts.
#pragma once

#include <ctime>
#include <functional>

std::time_t CalendarTime();

// Tests may supply the clock, so that a time-out needs no real seconds.
void SetCalendarClockForTesting(std::function<std::time_t()> clock);
