#include "../firmware/WholeFileScan.h"
#include "../platform/services/escaped_text.h"
#include "../platform/services/json.h"
#include "CommandOutput.h"
#include "Commands.h"

namespace {

// An address as a release note gives it, in eight hexadecimal digits.
std::wstring AddressText(std::uint64_t address) {
    constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    std::wstring digits;
    for (; address != 0 || digits.size() < 8; address >>= 4) {
        digits.insert(digits.begin(), Digits[address & 0xF]);
    }
    return L"0x" + digits;
}

// The scan's results as one JSON object: a value that does not exist is null, not the
// window's text or number for it.
void PrintScanJson(const WholeFileScan& scan, std::FILE* out) {
    JsonObject result;
    result.Text("file", scan.path);
    if (scan.report.processorFound) {
        result.Text("processor", scan.processor);
    } else {
        result.Null("processor");
    }
    if (RecordCountExists(scan)) {
        result.Number("records", scan.records);
    } else {
        result.Null("records");
    }
    if (scan.report.blockCopyWritten) {
        result.Text("block_copy", scan.copyPath);
    } else {
        result.Null("block_copy");
    }
    // What the Intel HEX data records fill, for comparing with a release note.
    if (scan.report.image.hasData) {
        result.Number("address_first", scan.report.image.firstAddress)
            .Number("address_last", scan.report.image.lastAddress)
            .Number("data_bytes", scan.report.image.dataBytes);
    } else {
        result.Null("address_first").Null("address_last").Null("data_bytes");
    }
    result.Flag("sendable", scan.problems.empty());
    PrintJson(out, result.Texts("problems", scan.problems));
    std::fflush(out);
}

} // namespace

void TellProblems(const std::vector<std::wstring>& problems, std::FILE* err) {
    for (const std::wstring& problem : problems) {
        Print(err, L"qvx-flash: " + problem);
    }
}

void PrintScan(const WholeFileScan& scan, std::FILE* out, std::FILE* err) {
    // The processor text is the file's, and the copy's name is made from the file's.
    Print(out, L"Processor: " + EscapeControls(scan.processor));
    std::fprintf(out, "Records: %u\n", scan.records);
    if (scan.report.image.hasData) {
        Print(out, L"Addresses: " + AddressText(scan.report.image.firstAddress) + L" to " +
                       AddressText(scan.report.image.lastAddress));
        Print(out, L"Data bytes: " + std::to_wstring(scan.report.image.dataBytes));
    }
    if (scan.report.blockCopyWritten) {
        Print(out, L"Block copy: " + EscapeControls(scan.copyPath));
    }
    std::fflush(out);
    TellProblems(scan.problems, err);
}

// What choosing FILE in "Open File" does; false when the file cannot be sent whole or
// its block copy was not written. With `json`, the results are one JSON object.
bool ScanCommand(const std::string& file, std::FILE* out, std::FILE* err, bool json,
                 bool blockCopy) {
    const WholeFileScan scan = ScanWholeFile(file, blockCopy);
    if (json) {
        TellProblems(scan.problems, err);
        PrintScanJson(scan, out);
    } else {
        PrintScan(scan, out, err);
    }
    return scan.problems.empty();
}
