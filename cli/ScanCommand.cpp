#include "../app/LoaderState.h"
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/text.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "JsonOutput.h"

#include <filesystem>

// What choosing FILE in "Open File" does; false when the file cannot be sent whole.
bool ScanCommand(const std::string& file, std::FILE* out, std::FILE* err, bool json) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    loaderState.FirmwarePath = WidenAnsi(ec ? file : full.string());
    const bool copyWanted = IsLineFile(loaderState.FirmwarePath);
    const std::wstring copyPath = copyWanted ? BlockCopyPath(loaderState.FirmwarePath) : L"";
    ScanReport report;
    const std::wstring processor = ScanFirmwareFile(copyPath, copyWanted, &report);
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
        PrintJson(out, result.Flag("sendable", report.tooLongLine == 0));
    } else {
        Print(out, L"Processor: " + processor);
        std::fprintf(out, "Records: %u\n", loaderState.TotalRecords.load());
        if (report.blockCopyWritten) {
            Print(out, L"Block copy: " + copyPath);
        }
    }
    std::fflush(out);
    if (report.tooLongLine != 0) {
        std::fprintf(err,
                     "qvx-flash: line %u is longer than 99 characters; the file cannot be sent "
                     "whole\n",
                     report.tooLongLine);
        return false;
    }
    return true;
}
