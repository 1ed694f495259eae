/*
 * Draws a transfer's progress, as one line redrawn in place on a terminal or as plain lines
 * elsewhere. Show takes a rate sample and drops updates that come too soon; the rest go through
 * Print, which takes liveMutex, to PrintWhileLocked, which writes the text. Finish shows the last
 * count and closes the line. Between updates the terminal line has no line feed, so liveLine
 * points to its owner and EndLiveProgressLine can close it from another thread under the same
 * mutex.
 */
#include "ProgressLine.h"

#include "../platform/services/terminal.h"
#include "../platform/services/text.h"
#include "../state/Progress.h"

#include <algorithm>
#include <mutex>

namespace {

// Guards the live line and everything a terminal line writes: the worker's messages
// come from another thread.
std::mutex liveMutex;
// The terminal line constructed last, or null; read and written only with liveMutex held.
ProgressLine* liveLine = nullptr;

} // namespace

std::string PercentText(std::uint32_t sent, std::uint32_t total) {
    if (total == 0) {
        return "--";
    }
    return NarrowForLocale(ProgressOf(sent, total).percentText);
}

ProgressLine::ProgressLine(std::FILE* out, bool isTerminal, int width)
    : stream(out), terminal(isTerminal), columns(width) {
    if (terminal) {
        std::lock_guard lock(liveMutex);
        liveLine = this;
    }
}

ProgressLine::~ProgressLine() {
    std::lock_guard lock(liveMutex);
    // A line constructed later may have taken the place, and its pointer must stay. The lock keeps
    // EndLiveProgressLine from using this object while it goes away.
    if (liveLine == this) {
        liveLine = nullptr;
    }
}

void EndLiveProgressLine() {
    std::lock_guard lock(liveMutex);
    if (liveLine != nullptr && liveLine->lineOpen) {
        std::fputc('\n', liveLine->stream);
        std::fflush(liveLine->stream);
        liveLine->lineOpen = false;
    }
}

void ProgressLine::Show(std::uint32_t sent, std::uint32_t total) {
    const auto now = Clock::now();
    // Sampled before the early returns, so that the pace counts the updates that are not printed
    // too.
    rate.Sample(sent, now);
    if (!terminal && printedAny && now - lastPrinted < std::chrono::seconds(1)) {
        return;
    }
    // On a terminal a new count is drawn at once. An unchanged one is drawn again after a second,
    // so that the pace and the time left keep up during a pause.
    if (terminal && sent == lastShown && printedAny &&
        now - lastPrinted < std::chrono::seconds(1)) {
        return;
    }
    Print(sent, total);
}

void ProgressLine::Finish(std::uint32_t sent, std::uint32_t total) {
    if (terminal) {
        std::lock_guard lock(liveMutex);
        // The last drawing and its line feed share one lock, so no other thread can end the line
        // between them. Print would lock liveMutex a second time, which a std::mutex does not
        // allow.
        PrintWhileLocked(sent, total);
        std::fputc('\n', stream);
        std::fflush(stream);
        lineOpen = false;
    } else if (sent != lastShown) {
        Print(sent, total); // the last count, so that a log shows where the transfer ended
    }
}

std::string ProgressLine::Compose(std::uint32_t sent, std::uint32_t total, int width) const {
    const std::string head = "Line #: " + std::to_string(sent) + "  " + PercentText(sent, total);
    const double perSecond = rate.PerSecond();
    std::string pace;
    if (perSecond > 0) {
        char text[64];
        std::string left = "--:--";
        if (total >= sent && total > 0) {
            // With 1200 records left at 16 a second this is 75 seconds, shown as "1:15".
            const long remaining = static_cast<long>((total - sent) / perSecond);
            std::snprintf(text, sizeof text, "%ld:%02ld", remaining / 60, remaining % 60);
            left = text;
        }
        std::snprintf(text, sizeof text, "%.0f rec/s  %s left", perSecond, left.c_str());
        pace = text;
    }
    const int room = TerminalLineRoom(width);
    std::string line = head;
    // The pace is shown whole or not at all; the 2 is for the spaces before it.
    if (!pace.empty() && static_cast<int>(line.size() + 2 + pace.size()) <= room) {
        line += "  " + pace;
    }
    // The 3 is for " [" and "]". With a room of 79 and 46 characters of text the bar has 30 cells,
    // and position 50 fills 15 of them. Under 8 cells there is no bar.
    const int barWidth = room - static_cast<int>(line.size()) - 3;
    if (barWidth >= 8 && total > 0) {
        const int position = std::clamp(ProgressOf(sent, total).barPosition, 0, 100);
        const int filled = std::clamp(position * barWidth / 100, 0, barWidth);
        const std::string bar =
            " [" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
        line.insert(head.size(), bar);
    }
    return FitToTerminal(line, width);
}

int TerminalLineRoom(int columns) {
    return std::max(1, columns - 1);
}

std::string FitToTerminal(std::string line, int columns) {
    const auto room = static_cast<std::size_t>(TerminalLineRoom(columns));
    if (line.size() <= room) {
        return line;
    }
    line.resize(room);
    // Not inside a character: a UTF-8 sequence cut short would show as a replacement
    // character, or run into what the table writes next. (In an 8-bit locale this only
    // shortens the line by a few more characters.)
    std::size_t lead = line.size();
    while (lead > 0 && line.size() - lead < 3 &&
           (static_cast<unsigned char>(line[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    // The byte before `lead` now starts the last character, unless the text is not UTF-8. If C3 A9
    // was cut after C3, that byte asks for 2 bytes and only 1 is there, so it is dropped.
    if (lead > 0) {
        const auto byte = static_cast<unsigned char>(line[lead - 1]);
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (line.size() - (lead - 1) < length) {
            line.resize(lead - 1);
        }
    }
    return line;
}

void ProgressLine::Print(std::uint32_t sent, std::uint32_t total) {
    std::lock_guard lock(liveMutex);
    PrintWhileLocked(sent, total);
}

void ProgressLine::PrintWhileLocked(std::uint32_t sent, std::uint32_t total) {
    lastPrinted = Clock::now();
    lastShown = sent;
    printedAny = true;
    if (!terminal) {
        std::fprintf(stream, "Line #: %u of %u (%s)\n", sent, total,
                     PercentText(sent, total).c_str());
        std::fflush(stream);
        return;
    }
    const int width = columns > 0 ? columns : TerminalColumns(stream);
    // Back to the first column, then clear to the end, so that a shorter line leaves nothing of a
    // longer one behind.
    std::fprintf(stream, "\r\033[K%s", Compose(sent, total, width).c_str());
    std::fflush(stream);
    lineOpen = true;
}
