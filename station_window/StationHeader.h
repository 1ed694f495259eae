// The head of the production line's window: the file being sent, so that the operator
// can check it against the work order, and the log. A file that cannot be sent whole is
// refused before anything starts, with the reason qvx-flash gives.
#pragma once

#include "../station/StationFirmware.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct StationHeader {
    std::wstring fileName; // the file's own name, without its folders
    std::wstring path;     // the full path
    std::wstring processor;
    std::uint32_t records = 0;
    std::string sha256;
    std::string sha256Lead; // its first digits, shown large
    std::wstring logPath;   // empty: no log
    // Why nothing starts: the lines that qvx-flash says after "qvx-flash: ", one per
    // line; empty when the file can be sent.
    std::wstring refusal;
    // What the station is set up with (its path, records and digest).
    StationFirmware firmware;
};

// How many digits of the digest are shown large.
inline constexpr std::size_t Sha256LeadDigits = 8;

// Checks and reads `file` (as given on the command line) as `qvx-flash station` does,
// block copy included.
StationHeader ReadStationHeader(const std::string& file, const std::wstring& logPath);
