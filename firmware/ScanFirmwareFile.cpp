#include "ScanFirmwareFile.h"

#include "../platform/services/text.h"
#include "../platform/services/whole_file_writer.h"
#include "../state/LoaderState.h"
#include "FirmwareRecords.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace {

// The most records a file may hold: the count less one must stay clear of the
// all-bits-set value that means "no record".
constexpr std::uint64_t MostRecords = std::numeric_limits<std::uint32_t>::max();

std::uint64_t countStart = 0;

std::wstring TrimSemicolons(std::wstring text) {
    const std::size_t first = text.find_first_not_of(L';');
    if (first == std::wstring::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(L';');
    return text.substr(first, last - first + 1);
}

} // namespace

void SetScanCountStartForTesting(std::uint64_t start) {
    countStart = start;
}

std::wstring ScanFirmwareFile(std::wstring copyPath, bool writeCopy, ScanReport* report) {
    std::optional<std::string> processorRecord;
    const bool lineFile = IsLineFile(loaderState.FirmwarePath);

    FirmwareFile in;
    const bool opened = in.Open(loaderState.FirmwarePath);

    std::unique_ptr<WholeFileWriter> copy;
    if (writeCopy) {
        copy = std::make_unique<WholeFileWriter>(copyPath);
    }

    std::uint64_t counted = countStart;
    std::uint32_t tooLongLine = 0;
    char buffer[RecordBufferBytes] = {};
    IntelHexCheck hexCheck(lineFile ? L"line" : L"record");

    if (opened && lineFile) {
        for (;;) {
            const LineRead read = ReadLineRecord(in, buffer);
            if (read == LineRead::EndOfFile) {
                break;
            }
            if (read == LineRead::TooLong) {
                // Its number, or the largest number there is when it lies beyond.
                tooLongLine = static_cast<std::uint32_t>(std::min(counted + 1, MostRecords));
                break;
            }
            if (copy) {
                copy->Write(buffer, sizeof buffer);
            }
            if (++counted > MostRecords) {
                break;
            }
            const std::size_t length = std::strlen(buffer);
            hexCheck.Take(buffer, length, counted);
            if (IsProcessorRecord(buffer, length)) {
                processorRecord.emplace(buffer);
            }
        }
    } else if (opened) {
        // The count ends at the first processor block; the check reads on to the end,
        // so that a damaged or cut-short file is told apart wherever its damage lies.
        std::uint64_t blocks = 0;
        while (ReadBlockRecord(in, buffer)) {
            hexCheck.Take(buffer, BlockTextLength(buffer), ++blocks);
            if (processorRecord) {
                continue;
            }
            if (++counted > MostRecords) {
                break;
            }
            if (IsProcessorRecord(buffer, BlockTextLength(buffer))) {
                processorRecord.emplace(buffer, BlockTextLength(buffer));
            }
        }
    }
    const int readError = in.ReadError();
    const bool tooManyRecords = counted > MostRecords;
    const bool readWhole = readError == 0 && tooLongLine == 0 && !tooManyRecords;
    if (readWhole) {
        hexCheck.FinishFile();
    }
    const bool sendableWhole = readWhole && hexCheck.Damage().empty();

    bool copyWritten = false;
    if (copy) {
        // A block file never fills a copy; only a line file read whole replaces one.
        if (lineFile && readWhole) {
            copyWritten = copy->Commit();
        } else {
            copy->Discard();
        }
    }

    std::wstring processorText =
        processorRecord ? WidenAnsi(*processorRecord) : L";No processor found in file";
    loaderState.TotalRecords.store(static_cast<std::uint32_t>(counted - 1));
    loaderState.UnsendableLine = tooLongLine;
    loaderState.FileCannotBeSentWhole = !sendableWhole;
    if (report != nullptr) {
        report->processorFound = processorRecord.has_value();
        report->blockCopyWritten = copyWritten;
        report->blockCopyFailure = copy ? copy->Failure() : std::wstring();
        report->tooLongLine = tooLongLine;
        report->tooManyRecords = tooManyRecords;
        report->readError = readError;
        report->damage = hexCheck.Damage();
        report->image = hexCheck.Image();
    }
    return TrimSemicolons(std::move(processorText));
}
