// The scan of a chosen firmware file: its record count, its processor, its block copy.
#pragma once

#include <cstdint>
#include <string>

// What a scan found besides its result, for callers that show more than the window.
struct ScanReport {
    bool blockCopyWritten = false;
    // The number of the first line too long to send (counted from 1), or 0.
    std::uint32_t tooLongLine = 0;
};

// Scans loaderState.FirmwarePath: sets TotalRecords to the records counted less one
// and UnsendableLine, writes the block copy of a line file to `copyPath` when
// `writeCopy` is set, and returns the processor text. Reports nothing itself.
std::wstring ScanFirmwareFile(std::wstring copyPath, bool writeCopy, ScanReport* report = nullptr);
