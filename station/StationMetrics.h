// The station's figures for Prometheus: what a line engineer asks of a station, in the
// text exposition format that the textfile collectors of node_exporter and
// windows_exporter read. Every family has its HELP and TYPE, and every label value is
// escaped, whatever a station's or a file's name holds.
#pragma once

#include "TransferStatus.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// How long transfers take, in the buckets of a Prometheus histogram: from a few seconds
// (a small file, or a failure at once) to ten minutes (a large file at 9600 baud).
class DurationHistogram {
public:
    // In seconds.
    static constexpr std::array<std::uint32_t, 12> Bounds = {1,  2,   5,   10,  20,  30,
                                                             60, 120, 180, 300, 450, 600};
    // Kept to the millisecond, so that the sum is exact however many there are.
    void Observe(std::chrono::milliseconds took);

    // The observations at or under each bound, in Bounds' order.
    std::array<std::uint64_t, Bounds.size()> atOrUnder{};
    std::uint64_t count = 0;
    std::uint64_t sumMilliseconds = 0;
    bool operator==(const DurationHistogram&) const = default;
};

struct StationFigures {
    // Named in the information series.
    std::wstring station;
    std::string version;
    std::wstring firmwareFile; // the file's name, without its folder
    std::string sha256;        // whole; the series names its first 12 digits
    // False once the station has stopped: its last figures stay, marked so.
    bool running = true;
    std::uint64_t complete = 0;
    std::uint64_t failed = 0;
    std::uint64_t stopped = 0;
    std::uint32_t programming = 0;
    std::uint32_t waiting = 0; // back while their last transfer still ran
    std::uint64_t recordsSent = 0;
    // Units whose last transfers failed FailuresBeforeSetAside times or more in a row.
    std::uint32_t unitsToSetAside = 0;
    bool logWritable = true;
    // By result: complete, failed, stopped.
    std::array<DurationHistogram, 3> durations;
    // None while no transfer has ended.
    std::optional<std::chrono::system_clock::time_point> lastEnded;

    // Counts a transfer that has ended: its result, how long it took, when it ended.
    void Ended(const TransferStatus& transfer);
    bool operator==(const StationFigures&) const = default;
};

// The whole file's text, ending with a line feed.
std::string MetricsText(const StationFigures& figures);

// A label value as the exposition format takes it: UTF-8, its backslashes, double
// quotes and line feeds escaped. A character that UTF-8 cannot hold (a byte of a name
// that was not in the locale's encoding) is shown as U+FFFD.
std::string LabelValue(const std::wstring& text);
