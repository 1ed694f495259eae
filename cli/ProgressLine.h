// The progress of a transfer on a terminal: one line updated in place that fits the
// terminal's width, or, when the output is not a terminal, a plain line at most once a
// second.
#pragma once

#include "RecordRate.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// On a terminal, the line shown in place stays open until the next update; a message
// printed meanwhile from another thread (the worker's failures) would start at its end.
// While a ProgressLine lives on a terminal, EndLiveProgressLine() ends its open line.
// The percentage as the window shows it; "--" while the total is unknown.
std::string PercentText(std::uint32_t sent, std::uint32_t total);

class ProgressLine {
public:
    // `columns` 0 asks the terminal for its width.
    ProgressLine(std::FILE* stream, bool terminal, int columns = 0);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    void Show(std::uint32_t sent, std::uint32_t total);
    void Finish(std::uint32_t sent, std::uint32_t total);

    // The line as it would be shown, for a width of `columns`.
    std::string Compose(std::uint32_t sent, std::uint32_t total, int columns) const;

private:
    friend void EndLiveProgressLine();
    using Clock = std::chrono::steady_clock;
    void Print(std::uint32_t sent, std::uint32_t total);
    void PrintWhileLocked(std::uint32_t sent, std::uint32_t total);

    std::FILE* stream;
    bool terminal;
    int columns;
    Clock::time_point lastPrinted{};
    bool printedAny = false;
    // A terminal line has been drawn and no line feed has ended it yet.
    bool lineOpen = false;
    std::uint32_t lastShown = 0xFFFFFFFF;
    RecordRate rate;
};

// The characters that a line may take on a terminal `columns` wide: the last column
// stays free, so that no terminal wraps the line.
int TerminalLineRoom(int columns);

// `line` cut to the room of a terminal `columns` wide, never inside a UTF-8 character.
std::string FitToTerminal(std::string line, int columns);

// Ends the open progress line of the live ProgressLine, if there is one, so that what is
// printed next starts on a line of its own. Safe from any thread.
void EndLiveProgressLine();
