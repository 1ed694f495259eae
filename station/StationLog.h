// The station's record of every transfer that ends: one JSON object per line, on the
// disk as the transfer ends.
#pragma once

#include "../platform/services/append_file.h"
#include "TransferStatus.h"

#include <chrono>
#include <string>

// ISO 8601 in UTC to the millisecond: 2026-12-16T10:22:26.123Z.
std::string UtcTimestamp(std::chrono::system_clock::time_point at);

// The record of an ended transfer of `file`, whose digest is `sha256`, as one line of
// JSON, its line feed included.
std::string StationLogLine(const TransferStatus& transfer, const std::wstring& file,
                           const std::string& sha256);

class StationLog {
public:
    // Without a path the log is kept nowhere.
    bool Open(const std::wstring& path, std::string& problem);
    bool Write(const std::string& line, std::string& problem);

private:
    AppendFile file;
};
