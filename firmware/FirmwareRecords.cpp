#include "FirmwareRecords.h"

#include <cstring>

bool IsLineFile(const std::wstring& path) {
    return path.find(L".hex") != std::wstring::npos;
}

std::wstring BlockCopyPath(const std::wstring& path) {
    const std::size_t hex = path.find(L".hex");
    if (hex == std::wstring::npos) {
        return {};
    }
    return path.substr(0, hex) + L".bin";
}

LineRead ReadLineRecord(std::streambuf& in, char* buffer) {
    using Traits = std::streambuf::traits_type;
    std::size_t stored = 0;
    bool tookAny = false;
    for (;;) {
        const int c = in.sgetc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            break;
        }
        if (c == '\n') {
            in.sbumpc();
            tookAny = true;
            break;
        }
        if (c == '\r') {
            // CR LF is one line end; a CR elsewhere is an ordinary byte.
            in.sbumpc();
            if (in.sgetc() == '\n') {
                in.sbumpc();
                tookAny = true;
                break;
            }
            if (stored == MaxLineRecordBytes) {
                // The CR is the 100th byte: put it back, as it was never taken.
                in.sungetc();
                buffer[stored] = '\0';
                return LineRead::TooLong;
            }
            buffer[stored++] = '\r';
            tookAny = true;
            continue;
        }
        if (stored == MaxLineRecordBytes) {
            buffer[stored] = '\0';
            return LineRead::TooLong;
        }
        buffer[stored++] = static_cast<char>(c);
        in.sbumpc();
        tookAny = true;
    }
    buffer[stored] = '\0';
    return tookAny ? LineRead::Record : LineRead::EndOfFile;
}

bool ReadBlockRecord(std::streambuf& in, char* buffer) {
    return in.sgetn(buffer, static_cast<std::streamsize>(BlockRecordBytes)) ==
           static_cast<std::streamsize>(BlockRecordBytes);
}

std::size_t BlockTextLength(const char* block) {
    const void* zero = std::memchr(block, '\0', BlockRecordBytes);
    return zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - block)
                           : BlockRecordBytes;
}

bool IsProcessorRecord(const char* record, std::size_t length) {
    return length >= 4 && std::memcmp(record, ";PIC", 4) == 0;
}
