/*
 * Puts a named file through lookup, kind and first-byte checks, and words the first failure as a
 * refusal.
 */
#include "FirmwareFileCheck.h"

#include "../platform/services/file_check.h"
#include "../platform/services/text.h"
#include "FirmwareFileRefusal.h"

std::wstring FirmwareFileProblem(const std::string& argument) {
    const std::wstring file = ArgumentText(argument);
    if (const auto problem = FileLookupProblem(argument)) {
        return FirmwareFileRefusal(file, *problem);
    }
    // Must come before the first-byte check, because reading a pipe or a device could wait for
    // ever.
    if (const std::wstring what = NotAFileReason(file); !what.empty()) {
        return FirmwareFileRefusal(file, what);
    }
    // Its first byte, as the scan would read it.
    if (const auto problem = FirstByteProblem(argument)) {
        return FirmwareFileRefusal(file, *problem);
    }
    return {};
}
