// A firmware file named on the command line, scanned as choosing it in "Open File" does
// and judged as the terminal tool judges it: whether it can be sent whole and, when it
// cannot, why, in the tool's words. Every front end that refuses such a file says this.
#pragma once

#include "ScanFirmwareFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct WholeFileScan {
    std::wstring path; // the full path that the scan read
    std::wstring processor;
    std::uint32_t records = 0;
    ScanReport report;
    std::wstring copyPath; // the block copy asked for; empty when none was
    // What keeps the file from being sent whole, or its block copy from being written:
    // each a line said after "qvx-flash: ". Empty when nothing does.
    std::vector<std::wstring> problems;
};

// Scans `file` (as given on the command line); with `blockCopy`, a line file's block
// copy is written beside it. With `readFrom`, the bytes are read from there instead (a
// copy of the file's bytes), and the scan is still said and copied as that of `file`.
WholeFileScan ScanWholeFile(const std::string& file, bool blockCopy,
                            const std::wstring& readFrom = {});

// The problem of a file that cannot be read, with `error` the errno of the read.
std::wstring CannotBeReadProblem(const std::string& file, int error);

// Whether the scan's record count is one: no record at all reads as the largest count,
// and past the largest the count wraps.
bool RecordCountExists(const WholeFileScan& scan);
