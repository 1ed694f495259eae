// Records a second of one transfer over the last few seconds: the line's own pace,
// which slows down while the controller holds it with XOFF.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

class RecordRate {
public:
    using Clock = std::chrono::steady_clock;
    void Sample(std::uint32_t sent, Clock::time_point at = Clock::now());
    // 0 until two samples lie apart.
    double PerSecond() const;

private:
    struct Point {
        Clock::time_point at;
        std::uint32_t sent;
    };
    std::deque<Point> points;
};
