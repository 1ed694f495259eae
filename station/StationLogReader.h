// The station's log read back: the records that StationLogLine writes, one JSON object
// per line, for a front end that shows what happened at a slot. The log may be shared
// with stations that are writing it; reading it never keeps them from doing so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StationLogRecord {
    std::wstring port;
    std::wstring unit;
    std::wstring usbPort; // empty when the port was not a USB device's
    std::wstring file;
    std::wstring sha256;
    std::uint64_t recordsSent = 0;
    std::uint64_t recordsTotal = 0;
    std::wstring result; // as StateName writes it
    std::wstring message;
    std::wstring started; // UtcTimestamp's text
    std::wstring ended;
};

// One line without its line feed; nothing when it is not a whole record: a flat object
// of exactly JSON's strings and whole numbers, in UTF-8, with every field of a record.
// Members it does not know are passed over.
std::optional<StationLogRecord> ReadStationLogLine(std::string_view line);

struct StationLogContents {
    std::vector<StationLogRecord> records; // in the order of the log
    std::size_t skipped = 0;               // lines that were not records
    // Why the log could not be read at all ("cannot be read"); empty when it was.
    std::wstring problem;
};

// Reads every record of the log at `path` as it is now. A last line that has no line
// feed yet may be one being written: it is read when it is whole, and otherwise left
// for a later reading, not counted as skipped.
StationLogContents ReadStationLog(const std::wstring& path);
