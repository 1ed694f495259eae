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
    // A collector reads the file every 15 s or more, and each write costs the station a
    // replacement of the file (on ext4 the rename over the old one starts writing the new
    // one's data out): the station's processor time goes to its transfers instead.
    // Figures that differ only in their progress (the records sent, which move at every
    // poll of every transfer) are written at most this often;
    static constexpr std::chrono::seconds ProgressInterval{5};
    // other figures, while transfers still run, at most this often: when many lines end
    // within a second of each other, one write holds all their ends.
    static constexpr std::chrono::seconds ChangeInterval{1};

    // What differs from the figures last written, which decides how soon they are.
    enum class Change {
        Progress, // the records sent alone: after ProgressInterval
        Counts,   // other figures, while transfers run: after ChangeInterval
        Settled,  // the last transfer has ended, or the station stops: at once
    };

    // Without a path the figures are kept nowhere. False, with `problem` set, when the
    // file cannot be written at all: nothing has been written then.
    bool Open(const std::wstring& path, std::string& problem);
    bool IsOpen() const { return !path.empty(); }

    // Writes `text` when it differs from what was last written, as soon as `change`
    // allows since the last write, or when a heartbeat has passed. True when the file
    // holds `text` or is to wait (the next Update with the same text writes it once it
    // may); false, with `problem` set, when it could not be replaced, and the next Update
    // tries again.
    bool Update(const std::string& text, Change change, Clock::time_point now,
                std::string& problem);
    // Whether the last Update wrote the file.
    bool Wrote() const { return wrote; }

private:
    std::wstring path;
    std::string written;
    Clock::time_point writtenAt;
    bool everWritten = false;
    bool wrote = false;
};
