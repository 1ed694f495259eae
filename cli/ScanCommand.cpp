#include "../app/LoaderState.h"
#include "../firmware/FirmwareFileRefusal.h"
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/path_name.h"
#include "../platform/text.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "JsonOutput.h"

#include <cstring>
#include <limits>

namespace {

// No record at all reads as the largest count, and past the largest the count wraps.
bool RecordCountExists(const ScanReport& report) {
    return !report.tooManyRecords &&
           loaderState.TotalRecords.load() != std::numeric_limits<std::uint32_t>::max();
}

} // namespace

// What choosing FILE in "Open File" does; false when the file cannot be sent whole or
// its block copy was not written. With `json`, the results are one JSON object.
bool ScanCommand(const std::string& file, std::FILE* out, std::FILE* err, bool json) {
    loaderState.FirmwarePath = FullPathName(ArgumentText(file));
    const bool copyWanted = IsLineFile(loaderState.FirmwarePath);
    const std::wstring copyPath = copyWanted ? BlockCopyPath(loaderState.FirmwarePath) : L"";
    ScanReport report;
    const std::wstring processor = ScanFirmwareFile(copyPath, copyWanted, &report);
    if (!json) {
        Print(out, L"Processor: " + processor);
        std::fprintf(out, "Records: %u\n", loaderState.TotalRecords.load());
        if (report.blockCopyWritten) {
            Print(out, L"Block copy: " + copyPath);
        }
        std::fflush(out);
    }

    bool whole = true;
    if (report.readError != 0) {
        Print(err, L"qvx-flash: " + ArgumentText(file) + L": cannot be read (" +
                       WidenAnsi(std::strerror(report.readError)) +
                       L"); the file cannot be sent whole");
        whole = false;
    } else if (report.tooLongLine != 0) {
        std::fprintf(err,
                     "qvx-flash: line %u is longer than 99 characters; the file cannot be sent "
                     "whole\n",
                     report.tooLongLine);
        whole = false;
    } else if (report.tooManyRecords) {
        std::fprintf(err,
                     "qvx-flash: the file holds more than %u records; it cannot be sent whole\n",
                     std::numeric_limits<std::uint32_t>::max());
        whole = false;
    } else if (loaderState.TotalRecords.load() == std::numeric_limits<std::uint32_t>::max()) {
        Print(err, L"qvx-flash: " + FirmwareFileRefusal(ArgumentText(file), L"holds no records"));
        whole = false;
    }
    if (copyWanted && !report.blockCopyWritten && !report.blockCopyFailure.empty()) {
        Print(err, L"qvx-flash: block copy not written: " + report.blockCopyFailure);
        whole = false;
    }
    if (json) {
        // A value that does not exist is null, not the window's text or number for it.
        JsonObject result;
        result.Text("file", loaderState.FirmwarePath);
        if (report.processorFound) {
            result.Text("processor", processor);
        } else {
            result.Null("processor");
        }
        if (RecordCountExists(report)) {
            result.Number("records", loaderState.TotalRecords.load());
        } else {
            result.Null("records");
        }
        if (report.blockCopyWritten) {
            result.Text("block_copy", copyPath);
        } else {
            result.Null("block_copy");
        }
        PrintJson(out, result.Flag("sendable", whole));
        std::fflush(out);
    }
    return whole;
}
