/*
 * Runs the firmware scan on a named file and turns its report into problem lines. The scan takes
 * its path from the shared loaderState and leaves its count there, so the path is set before it,
 * the count is read after it, and two scans must not overlap.
 */
#include "WholeFileScan.h"

#include "../platform/services/escaped_text.h"
#include "../platform/services/path_name.h"
#include "../platform/services/text.h"
#include "../state/LoaderState.h"
#include "FirmwareFileRefusal.h"
#include "FirmwareRecords.h"

#include <cstring>
#include <limits>

namespace {

std::wstring CannotBeReadReason(const std::string& file, int error) {
    return EscapeControls(ArgumentText(file)) + L": cannot be read (" +
           WidenAnsi(std::strerror(error)) + L")";
}

// Why the file cannot be sent whole, in the terminal's words; empty when it can.
std::wstring UnsendableReason(const std::string& file, const ScanReport& report) {
    if (report.readError != 0) {
        return CannotBeReadReason(file, report.readError);
    }
    // Damage goes before the too long line: the scan stops at such a line, so any damage it found
    // lies in an earlier record.
    if (!report.damage.empty()) {
        return report.damage;
    }
    wchar_t reason[MessageBufferLength] = {};
    if (report.tooLongLine != 0) {
        swprintf_s(reason, MessageBufferLength, L"line %u is longer than 99 characters",
                   static_cast<unsigned>(report.tooLongLine));
        return reason;
    }
    if (report.tooManyRecords) {
        swprintf_s(reason, MessageBufferLength, L"more than %u records",
                   std::numeric_limits<std::uint32_t>::max());
        return reason;
    }
    return {};
}

} // namespace

std::wstring CannotBeReadProblem(const std::string& file, int error) {
    return UnsendableFileOnTerminal(CannotBeReadReason(file, error));
}

WholeFileScan ScanWholeFile(const std::string& file, bool blockCopy, const std::wstring& readFrom) {
    WholeFileScan scan;
    scan.path = FullPathName(ArgumentText(file));
    loaderState.FirmwarePath = readFrom.empty() ? scan.path : readFrom;
    const bool copyWanted = blockCopy && IsLineFile(scan.path);
    scan.copyPath = copyWanted ? BlockCopyPath(scan.path) : L"";
    scan.processor = ScanFirmwareFile(scan.copyPath, copyWanted, &scan.report);
    scan.records = loaderState.TotalRecords.load();
    // Whatever reads the shared state next gets the named file, not `readFrom`.
    loaderState.FirmwarePath = scan.path;
    if (const std::wstring reason = UnsendableReason(file, scan.report); !reason.empty()) {
        scan.problems.push_back(UnsendableFileOnTerminal(reason));
    } else if (scan.records == std::numeric_limits<std::uint32_t>::max()) {
        // Zero records less one wraps to 4294967295. An unreadable file counts none either, but
        // its read error has already been given as the reason.
        scan.problems.push_back(FirmwareFileRefusal(ArgumentText(file), L"holds no records"));
    }
    // Tested on its own, since a damaged file that was read whole still gets a copy, and both
    // problems can then be listed.
    if (copyWanted && !scan.report.blockCopyWritten && !scan.report.blockCopyFailure.empty()) {
        scan.problems.push_back(L"block copy not written: " + scan.report.blockCopyFailure);
    }
    return scan;
}

bool RecordCountExists(const WholeFileScan& scan) {
    return !scan.report.tooManyRecords && scan.records != std::numeric_limits<std::uint32_t>::max();
}
