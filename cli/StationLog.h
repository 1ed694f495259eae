// The station's record of every transfer that ends: one JSON object per line, on the
// disk as the transfer ends.
#pragma once

#include "../platform/append_file.h"
#include "TransferReport.h"

#include <chrono>
#include <cstdint>
#include <string>

struct StationRecord {
    std::string port;
    std::wstring unit;
    std::wstring file;
    std::string sha256;
    std::uint32_t recordsSent = 0;
    std::uint32_t recordsTotal = 0;
    TransferResult result = TransferResult::Failed;
    std::wstring message;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

// ISO 8601 in UTC to the millisecond: 2026-12-16T10:22:26.123Z.
std::string UtcTimestamp(std::chrono::system_clock::time_point at);

// The record as one line of JSON, its line feed included.
std::string StationLogLine(const StationRecord& record);

class StationLog {
public:
    // Without a path the log is kept nowhere.
    bool Open(const std::string& path, std::string& problem);
    bool Write(const StationRecord& record, std::string& problem);

private:
    AppendFile file;
};
