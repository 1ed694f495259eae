#include "../app/LoaderState.h"
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/text.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "JsonOutput.h"

#include <cstring>
#include <filesystem>
#include <limits>

// What choosing FILE in "Open File" does; false when the file cannot be sent whole or
// its block copy was not written. With `json`, the results are one JSON object.
bool ScanCommand(const std::string& file, std::FILE* out, std::FILE* err, bool json,
                 bool blockCopy) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    loaderState.FirmwarePath = WidenAnsi(ec ? file : full.string());
    const bool copyWanted = blockCopy && IsLineFile(loaderState.FirmwarePath);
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
        Print(err, L"qvx-flash: " + WidenAnsi(file) + L": cannot be read (" +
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
        Print(err, L"qvx-flash: " + WidenAnsi(file) +
                       L": holds no records; choose a firmware file (.hex or .bin)");
        whole = false;
    }
    if (copyWanted && !report.blockCopyWritten && !report.blockCopyFailure.empty()) {
        Print(err, L"qvx-flash: block copy not written: " + report.blockCopyFailure);
        whole = false;
    }
    if (json) {
        JsonObject result;
        result.Text("file", loaderState.FirmwarePath)
            .Text("processor", processor)
            .Number("records", loaderState.TotalRecords.load());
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
