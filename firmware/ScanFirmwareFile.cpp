#include "ScanFirmwareFile.h"

#include "../app/LoaderState.h"
#include "../platform/text.h"
#include "BlockCopyWriter.h"
#include "FirmwareRecords.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

namespace {

std::wstring TrimSemicolons(std::wstring text) {
    const std::size_t first = text.find_first_not_of(L';');
    if (first == std::wstring::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(L';');
    return text.substr(first, last - first + 1);
}

} // namespace

std::wstring ScanFirmwareFile(std::wstring copyPath, bool writeCopy, ScanReport* report) {
    std::optional<std::string> processorRecord;
    const bool lineFile = IsLineFile(loaderState.FirmwarePath);

    std::filebuf in;
    const bool opened = in.open(FileSystemName(loaderState.FirmwarePath),
                                std::ios::in | std::ios::binary) != nullptr;

    std::unique_ptr<BlockCopyWriter> copy;
    if (writeCopy) {
        copy = std::make_unique<BlockCopyWriter>(FileSystemName(copyPath));
    }

    std::uint32_t counted = 0;
    std::uint32_t tooLongLine = 0;
    bool readWholeFile = opened;
    char buffer[RecordBufferBytes] = {};

    if (opened && lineFile) {
        for (;;) {
            const LineRead read = ReadLineRecord(in, buffer);
            if (read == LineRead::EndOfFile) {
                break;
            }
            if (read == LineRead::TooLong) {
                tooLongLine = counted + 1;
                readWholeFile = false;
                break;
            }
            if (copy) {
                copy->Write(buffer, sizeof buffer);
            }
            ++counted;
            if (IsProcessorRecord(buffer, std::strlen(buffer))) {
                processorRecord.emplace(buffer);
            }
        }
    } else if (opened) {
        while (ReadBlockRecord(in, buffer)) {
            ++counted;
            if (IsProcessorRecord(buffer, BlockTextLength(buffer))) {
                processorRecord.emplace(buffer, BlockTextLength(buffer));
                break;
            }
        }
    }
    in.close();

    bool copyWritten = false;
    if (copy) {
        // A block file never fills a copy; only a whole line file replaces one.
        if (lineFile && readWholeFile) {
            copyWritten = copy->Commit();
        } else {
            copy->Discard();
        }
    }

    std::wstring processorText =
        processorRecord ? WidenAnsi(*processorRecord) : L";No processor found in file";
    loaderState.TotalRecords.store(counted - 1);
    loaderState.UnsendableLine = tooLongLine;
    if (report != nullptr) {
        report->blockCopyWritten = copyWritten;
        report->tooLongLine = tooLongLine;
    }
    return TrimSemicolons(std::move(processorText));
}
