/*
 * Turns the record of an ended transfer into a line of JSON with UTC times and appends it to the
 * log file. With an empty path, Open succeeds without opening anything and Write then succeeds
 * without writing, so a caller needs no separate case for a station without a log.
 */
#include "StationLog.h"

#include "../platform/text.h"
#include "JsonOutput.h"

#include <cstdio>

std::string UtcTimestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // floor rounds towards the past, so the time of day is not negative even before 1970: 1.5
    // seconds before the epoch is 1969-12-31 at 23:59:58.500.
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{floor<milliseconds>(at - day)};
    char text[96];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::string StationLogLine(const StationRecord& record) {
    JsonObject line;
    line.Text("port", WidenAnsi(record.port))
        .Text("unit", record.unit)
        .Text("file", record.file)
        .Text("sha256", WidenAnsi(record.sha256))
        .Number("records_sent", record.recordsSent)
        .Number("records_total", record.recordsTotal)
        .Text("result", WidenAnsi(ResultName(record.result)))
        .Text("message", record.message)
        .Text("started", WidenAnsi(UtcTimestamp(record.started)))
        .Text("ended", WidenAnsi(UtcTimestamp(record.ended)));
    return line.Encoded() + "\n";
}

bool StationLog::Open(const std::string& path, std::string& problem) {
    return path.empty() || file.Open(path, problem);
}

bool StationLog::Write(const StationRecord& record, std::string& problem) {
    // A file that is not open counts as written, and `problem` stays as it was.
    return !file.IsOpen() || file.Append(StationLogLine(record), problem);
}
