// The clock that the stall time-out counts: whole seconds on the steady clock, so that
// setting the wall clock never ends a transfer.
#pragma once

#include <ctime>
#include <functional>

std::time_t StallClockSeconds();

// Tests may supply the clock, so that a time-out needs no real seconds.
void SetStallClockForTesting(std::function<std::time_t()> clock);
