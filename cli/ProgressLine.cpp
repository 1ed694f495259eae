#include "ProgressLine.h"

#include "../app/Progress.h"
#include "../platform/text.h"
#include "TerminalColumns.h"

#include <algorithm>

std::string PercentText(std::uint32_t sent, std::uint32_t total) {
    if (total == 0) {
        return "--";
    }
    return NarrowForLocale(ProgressOf(sent, total).percentText);
}

ProgressLine::ProgressLine(std::FILE* out, bool isTerminal, int width)
    : stream(out), terminal(isTerminal), columns(width) {}

void ProgressLine::Show(std::uint32_t sent, std::uint32_t total) {
    const auto now = Clock::now();
    rate.Sample(sent, now);
    if (!terminal && printedAny && now - lastPrinted < std::chrono::seconds(1)) {
        return;
    }
    if (terminal && sent == lastShown && printedAny &&
        now - lastPrinted < std::chrono::seconds(1)) {
        return;
    }
    Print(sent, total);
}

void ProgressLine::Finish(std::uint32_t sent, std::uint32_t total) {
    if (terminal) {
        Print(sent, total);
        std::fputc('\n', stream);
        std::fflush(stream);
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
            const long remaining = static_cast<long>((total - sent) / perSecond);
            std::snprintf(text, sizeof text, "%ld:%02ld", remaining / 60, remaining % 60);
            left = text;
        }
        std::snprintf(text, sizeof text, "%.0f rec/s  %s left", perSecond, left.c_str());
        pace = text;
    }
    // The last column stays free, so that no terminal wraps the line.
    const int room = std::max(1, width - 1);
    std::string line = head;
    if (!pace.empty() && static_cast<int>(line.size() + 2 + pace.size()) <= room) {
        line += "  " + pace;
    }
    const int barWidth = room - static_cast<int>(line.size()) - 3;
    if (barWidth >= 8 && total > 0) {
        const int position = std::clamp(ProgressOf(sent, total).barPosition, 0, 100);
        const int filled = std::clamp(position * barWidth / 100, 0, barWidth);
        const std::string bar =
            " [" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
        line.insert(head.size(), bar);
    }
    if (static_cast<int>(line.size()) > room) {
        line.resize(room);
    }
    return line;
}

void ProgressLine::Print(std::uint32_t sent, std::uint32_t total) {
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
    std::fprintf(stream, "\r\033[K%s", Compose(sent, total, width).c_str());
    std::fflush(stream);
}
