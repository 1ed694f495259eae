#include "ProgressLine.h"

#include "../app/Progress.h"
#include "../platform/text.h"

#include <algorithm>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto RateWindow = std::chrono::seconds(5);

// Guards the live line and everything a terminal line writes: the worker's messages
// come from another thread.
std::mutex liveMutex;
ProgressLine* liveLine = nullptr;

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// The percentage as the window shows it; none while the total is unknown.
std::string PercentText(std::uint32_t sent, std::uint32_t total) {
    if (total == 0) {
        return "--";
    }
    return NarrowForLocale(ProgressOf(sent, total).percentText);
}

} // namespace

ProgressLine::ProgressLine(std::FILE* out, bool isTerminal, int width)
    : stream(out), terminal(isTerminal), columns(width) {
    if (terminal) {
        std::lock_guard lock(liveMutex);
        liveLine = this;
    }
}

ProgressLine::~ProgressLine() {
    std::lock_guard lock(liveMutex);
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
    samples.push_back({now, sent});
    while (samples.size() > 2 && now - samples[1].at >= RateWindow) {
        samples.pop_front();
    }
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
        std::lock_guard lock(liveMutex);
        PrintWhileLocked(sent, total);
        std::fputc('\n', stream);
        std::fflush(stream);
        lineOpen = false;
    } else if (sent != lastShown) {
        Print(sent, total); // the last count, so that a log shows where the transfer ended
    }
}

double ProgressLine::Rate() const {
    if (samples.size() < 2) {
        return 0;
    }
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    const double seconds = std::chrono::duration<double>(last.at - first.at).count();
    return seconds > 0 && last.sent >= first.sent ? (last.sent - first.sent) / seconds : 0;
}

std::string ProgressLine::Compose(std::uint32_t sent, std::uint32_t total, int width) const {
    const std::string head = "Line #: " + std::to_string(sent) + "  " + PercentText(sent, total);
    const double rate = Rate();
    std::string pace;
    if (rate > 0) {
        char text[64];
        std::string left = "--:--";
        if (total >= sent && total > 0) {
            const long remaining = static_cast<long>((total - sent) / rate);
            std::snprintf(text, sizeof text, "%ld:%02ld", remaining / 60, remaining % 60);
            left = text;
        }
        std::snprintf(text, sizeof text, "%.0f rec/s  %s left", rate, left.c_str());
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
    std::fprintf(stream, "\r\033[K%s", Compose(sent, total, width).c_str());
    std::fflush(stream);
    lineOpen = true;
}
