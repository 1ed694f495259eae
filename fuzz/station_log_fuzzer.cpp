// Fuzzes the station's log both ways. An input whose first byte is even is a line that
// anyone with the log file may have written: reading it must never hang or abort, and a
// record read from it holds only characters. One whose first byte is odd is a record's
// texts, of any bytes (a device's words, a file's name): its line must be one line of
// JSON with no control byte, and read back exactly, but for a byte that is not text,
// which is U+FFFD.
#include "../platform/services/text.h"
#include "../station/StationLog.h"
#include "../station/StationLogReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "station-log-fuzzer: rule broken: %s\n", rule);
        std::abort();
    }
}

bool OnlyCharacters(const std::wstring& text) {
    for (const wchar_t c : text) {
        if ((c >= 0xD800 && c <= 0xDFFF) || static_cast<char32_t>(c) > 0x10FFFF) {
            return false;
        }
    }
    return true;
}

void ReadAnyLine(const std::string& line) {
    const std::optional<StationLogRecord> record = ReadStationLogLine(line);
    if (record) {
        for (const std::wstring* text : {&record->port, &record->unit, &record->usbPort,
                                         &record->file, &record->message, &record->result}) {
            Check(OnlyCharacters(*text), "a record read holds only characters");
        }
    }
}

void WriteAndReadBack(FuzzedDataProvider& input) {
    TransferStatus transfer;
    transfer.port = input.ConsumeRandomLengthString(64);
    transfer.unit = WidenAnsi(input.ConsumeRandomLengthString(400));
    transfer.usbPort = WidenAnsi(input.ConsumeRandomLengthString(64));
    const std::wstring file = WidenAnsi(input.ConsumeRandomLengthString(400));
    transfer.sent = input.ConsumeIntegral<std::uint32_t>();
    transfer.total = input.ConsumeIntegral<std::uint32_t>();
    transfer.message = WidenAnsi(input.ConsumeRemainingBytesAsString());
    const std::string line = StationLogLine(transfer, file, "ab12");

    Check(!line.empty() && line.find('\n') == line.size() - 1, "one record, one line");
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        Check(byte >= 0x20 || c == '\n', "no control byte in the log");
    }
    const std::optional<StationLogRecord> read =
        ReadStationLogLine(std::string_view(line).substr(0, line.size() - 1));
    Check(read.has_value(), "the log reads what the station wrote");
    Check(read->port == DisplayText(WidenAnsi(transfer.port)), "the port back");
    Check(read->unit == DisplayText(transfer.unit), "the unit back");
    Check(read->usbPort == DisplayText(transfer.usbPort), "the USB port back");
    Check(read->file == DisplayText(file), "the file back");
    Check(read->message == DisplayText(transfer.message), "the message back");
    Check(read->recordsSent == transfer.sent && read->recordsTotal == transfer.total,
          "the counts back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const bool locale = [] {
        UseUserLocale();
        return true;
    }();
    (void)locale;
    if ((bytes[0] & 1) == 0) {
        ReadAnyLine(std::string(reinterpret_cast<const char*>(bytes) + 1, size - 1));
    } else {
        FuzzedDataProvider input(bytes + 1, size - 1);
        WriteAndReadBack(input);
    }
    return 0;
}
