// What the window shows of a transfer's progress.
#pragma once

#include <cstdint>
#include <string>

struct ProgressView {
    std::wstring percentText; // "%2.0f %%": rounded, at least two characters
    int barPosition;          // the percentage truncated; past 99 the bar shows full
};

// Records sent out of the total, computed in single precision.
ProgressView ProgressOf(std::uint32_t sent, std::uint32_t total);
