#include "ProgressLine.h"

#include "../app/Progress.h"
#include "../platform/text.h"

#include <algorithm>
#include <string>

ProgressLine::ProgressLine(std::FILE* out, bool isTerminal) : stream(out), terminal(isTerminal) {}

void ProgressLine::Show(std::uint32_t sent, std::uint32_t total) {
    const auto now = Clock::now();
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

void ProgressLine::Print(std::uint32_t sent, std::uint32_t total) {
    const auto now = Clock::now();
    lastPrinted = now;
    lastShown = sent;
    printedAny = true;
    const ProgressView view = ProgressOf(sent, total);
    const std::string percent = NarrowForLocale(view.percentText);
    if (!terminal) {
        std::fprintf(stream, "Line #: %u of %u (%s)\n", sent, total, percent.c_str());
        std::fflush(stream);
        return;
    }
    const double seconds = std::chrono::duration<double>(now - start).count();
    const double rate = seconds > 0 ? sent / seconds : 0;
    constexpr int Width = 24;
    const int filled = std::clamp(view.barPosition * Width / 100, 0, Width);
    const std::string bar = std::string(filled, '#') + std::string(Width - filled, '.');
    std::string left = "--:--";
    if (rate > 0 && total >= sent) {
        const long remaining = static_cast<long>((total - sent) / rate);
        char text[32];
        std::snprintf(text, sizeof text, "%ld:%02ld", remaining / 60, remaining % 60);
        left = text;
    }
    std::fprintf(stream, "\r\033[KLine #: %u  %s [%s] %.0f rec/s  %s left", sent, percent.c_str(),
                 bar.c_str(), rate, left.c_str());
    std::fflush(stream);
}
