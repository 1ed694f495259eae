// The file that keeps the station's figures for a textfile collector. Each change
// replaces it whole, through a temporary beside it and a rename, so that a collector
// reading it at any moment reads one whole version or the one before; never half.
#pragma once

#include <chrono>
#include <string>

class MetricsFile {
public:
    using Clock = std::chrono::steady_clock;
    // Even with nothing new the file is written again this often: its time of change
    // then tells a station that runs from one that died without a word.
    static constexpr std::chrono::seconds Heartbeat{60};

    // Without a path the figures are kept nowhere. False, with `problem` set, when the
    // file cannot be written at all: nothing has been written then.
    bool Open(const std::wstring& path, std::string& problem);
    bool IsOpen() const { return !path.empty(); }

    // Writes `text` when it differs from what was last written, or when a heartbeat has
    // passed. False, with `problem` set, when the file could not be replaced; the next
    // Update tries again.
    bool Update(const std::string& text, Clock::time_point now, std::string& problem);

private:
    std::wstring path;
    std::string written;
    Clock::time_point writtenAt;
    bool everWritten = false;
};
