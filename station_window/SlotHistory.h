// A slot's transfers, read back from the station's log: what the operator sees when
// asking what happened at one place of the line.
#pragma once

#include "../station/StationLogReader.h"

#include <cstddef>
#include <string>
#include <vector>

struct SlotHistory {
    std::vector<StationLogRecord> transfers; // oldest first
    std::size_t skipped = 0;                 // lines of the log that could not be read
    std::wstring problem;                    // why the log could not be read at all
};

// The transfers of the log at `logPath` that ran at `slot` (a slot key: a USB port path,
// or a serial port's name for a port that is not a USB device's, or a fixture's).
SlotHistory ReadSlotHistory(const std::wstring& logPath, const std::wstring& slot);

// The history as the operator reads it: the newest transfer first, a line each (when it
// ended, how, which unit, how many records), and under a transfer that did not complete
// what it was told; then what could not be read.
std::wstring SlotHistoryText(const SlotHistory& history);
