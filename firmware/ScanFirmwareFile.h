// The scan of a chosen firmware file: its record count, its processor, its block copy.
#pragma once

#include "IntelHexCheck.h"

#include <cstdint>
#include <string>

// What a scan found besides its result, for callers that show more than the window.
struct ScanReport {
    // A processor record was found; otherwise the text returned says that none was.
    bool processorFound = false;
    bool blockCopyWritten = false;
    // Why the block copy that was asked for was not written, naming the file; empty
    // when it was written or not asked for.
    std::wstring blockCopyFailure;
    // The number of the first line too long to send (counted from 1), or 0.
    std::uint32_t tooLongLine = 0;
    // More records than the 32-bit count can hold: the count is meaningless.
    bool tooManyRecords = false;
    // The errno of a failed open or read, or 0. The records before it were counted.
    int readError = 0;
    // The first fault among the file's Intel HEX records that were read, in the user's
    // words; empty when there is none.
    std::wstring damage;
    HexImage image; // what its Intel HEX data records fill
};

// Scans loaderState.FirmwarePath: sets TotalRecords to the records counted less one,
// and UnsendableLine and FileCannotBeSentWhole (also for damaged Intel HEX records);
// writes the block copy of a line file to `copyPath` when `writeCopy` is set (only from
// a file read whole, damaged or not), and returns the processor text. Reports nothing
// itself.
std::wstring ScanFirmwareFile(std::wstring copyPath, bool writeCopy, ScanReport* report = nullptr);

// Tests only: the scan starts counting at `start` instead of 0, so that a small file
// reaches the end of the 32-bit count. Set 0 to undo.
void SetScanCountStartForTesting(std::uint64_t start);
