// The progress of a transfer on a terminal: one line updated in place, or, when the
// output is not a terminal, a plain line at most once a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressLine {
public:
    ProgressLine(std::FILE* stream, bool terminal);
    void Show(std::uint32_t sent, std::uint32_t total);
    void Finish(std::uint32_t sent, std::uint32_t total);

private:
    void Print(std::uint32_t sent, std::uint32_t total);

    using Clock = std::chrono::steady_clock;
    std::FILE* stream;
    bool terminal;
    Clock::time_point start = Clock::now();
    Clock::time_point lastPrinted{};
    bool printedAny = false;
    std::uint32_t lastShown = 0xFFFFFFFF;
};
