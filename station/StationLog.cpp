/*
 * Formats an ended transfer as a line of JSON and appends it to an optional log file.
 * StationLogLine only builds the text, so a caller still holds the whole record when Write fails.
 * Open has to come before Write, which otherwise drops the line and reports success.
 */
#include "StationLog.h"

#include "../platform/services/json.h"
#include "../platform/services/text.h"

#include <cstdio>

std::string UtcTimestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the time of day non-negative before 1970 too: one
    // millisecond before the epoch gives 1969-12-31 and 23:59:59.999.
    const auto day = floor<days>(at);
    const year_month_day date{day};
    // Cutting to milliseconds instead of rounding means 59.9996 seconds prints as 59.999, never as
    // 60.
    const hh_mm_ss time{floor<milliseconds>(at - day)};
    char text[96];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::string StationLogLine(const TransferStatus& transfer, const std::wstring& file,
                           const std::string& sha256) {
    JsonObject line;
    line.Text("port", WidenAnsi(transfer.port))
        .Text("unit", transfer.unit)
        .Text("usb_port", transfer.usbPort)
        .Text("file", file)
        .Text("sha256", WidenAnsi(sha256))
        .Number("records_sent", transfer.sent)
        .Number("records_total", transfer.total)
        .Text("result", WidenAnsi(StateName(transfer.state)))
        .Text("message", transfer.message)
        .Text("started", WidenAnsi(UtcTimestamp(transfer.started)))
        .Text("ended", WidenAnsi(UtcTimestamp(transfer.ended)));
    return line.Encoded() + "\n";
}

bool StationLog::Open(const std::wstring& path, std::string& problem) {
    // An empty path succeeds with `file` left unopened and `problem` untouched.
    return path.empty() || file.Open(path, problem);
}

bool StationLog::Write(const std::string& line, std::string& problem) {
    return !file.IsOpen() || file.Append(line, problem);
}
