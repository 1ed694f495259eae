#include "StationLog.h"

#include "../platform/text.h"
#include "JsonOutput.h"

#include <ctime>

std::string UtcTimestamp(std::chrono::system_clock::time_point at) {
    const auto since = at.time_since_epoch();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::seconds>(at));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(milliseconds));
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
    return !file.IsOpen() || file.Append(StationLogLine(record), problem);
}
