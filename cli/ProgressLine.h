// The progress of a transfer on a terminal: one line updated in place that fits the
// terminal's width, or, when the output is not a terminal, a plain line at most once a
// second.
#pragma once

#include "RecordRate.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// The percentage as the window shows it; "--" while the total is unknown.
std::string PercentText(std::uint32_t sent, std::uint32_t total);

class ProgressLine {
public:
    // `columns` 0 asks the terminal for its width.
    ProgressLine(std::FILE* stream, bool terminal, int columns = 0);
    void Show(std::uint32_t sent, std::uint32_t total);
    void Finish(std::uint32_t sent, std::uint32_t total);

    // The line as it would be shown, for a width of `columns`.
    std::string Compose(std::uint32_t sent, std::uint32_t total, int columns) const;

private:
    using Clock = std::chrono::steady_clock;
    void Print(std::uint32_t sent, std::uint32_t total);

    std::FILE* stream;
    bool terminal;
    int columns;
    Clock::time_point lastPrinted{};
    bool printedAny = false;
    std::uint32_t lastShown = 0xFFFFFFFF;
    RecordRate rate;
};
