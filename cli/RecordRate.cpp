/*
 * Keeps timed counts of records sent and works out the pace between the oldest and the newest.
 */
#include "RecordRate.h"

namespace {

constexpr auto Window = std::chrono::seconds(5);

} // namespace

void RecordRate::Sample(std::uint32_t sent, Clock::time_point at) {
    points.push_back({at, sent});
    // The oldest point goes only when the next one is itself a full window old, so the points left
    // still span the window.
    while (points.size() > 2 && at - points[1].at >= Window) {
        points.pop_front();
    }
}

double RecordRate::PerSecond() const {
    if (points.size() < 2) {
        return 0;
    }
    const Point& first = points.front();
    const Point& last = points.back();
    const double seconds = std::chrono::duration<double>(last.at - first.at).count();
    return seconds > 0 && last.sent >= first.sent ? (last.sent - first.sent) / seconds : 0;
}
