#include "FirmwareRecords.h"

#include "../platform/services/path_name.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

bool IsAsciiLetterInAnyCase(wchar_t c, wchar_t lower) {
    return c == lower || c == lower - (L'a' - L'A');
}

// Where ".hex", in any case, first starts in the file's own name, as an index into
// `path`, or npos. Names on Windows are case-blind and MAIN.HEX is common there.
std::size_t HexInFileName(const std::wstring& path) {
    const std::size_t name =
        static_cast<std::size_t>(PathFindFileNameW(path.c_str()) - path.c_str());
    for (std::size_t at = name; at + 4 <= path.size(); ++at) {
        if (path[at] == L'.' && IsAsciiLetterInAnyCase(path[at + 1], L'h') &&
            IsAsciiLetterInAnyCase(path[at + 2], L'e') &&
            IsAsciiLetterInAnyCase(path[at + 3], L'x')) {
            return at;
        }
    }
    return std::wstring::npos;
}

} // namespace

bool IsLineFile(const std::wstring& path) {
    return HexInFileName(path) != std::wstring::npos;
}

std::wstring BlockCopyPath(const std::wstring& path) {
    const std::size_t hex = HexInFileName(path);
    if (hex == std::wstring::npos) {
        return {};
    }
    return path.substr(0, hex) + L".bin";
}

FirmwareFile::~FirmwareFile() = default;

bool FirmwareFile::Open(const std::wstring& path) {
    errno = 0;
    if (file.open(SystemPath(path), std::ios::in | std::ios::binary) == nullptr) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
    error = 0;
    return true;
}

FirmwareFile::int_type FirmwareFile::underflow() {
    if (!file.is_open() || error != 0) {
        return traits_type::eof();
    }
    std::streamsize got = 0;
    try {
        got = file.sgetn(chunk, static_cast<std::streamsize>(sizeof chunk));
    } catch (const std::ios_base::failure& failure) {
        // The failure carries the errno of the read that failed.
        const std::error_code code = failure.code();
        const bool fromErrno =
            code.category() == std::generic_category() || code.category() == std::system_category();
        error = fromErrno && code.value() != 0 ? code.value() : EIO;
    } catch (...) {
        error = EIO;
    }
    if (got <= 0) {
        // After a failed read the file stays at its end: nothing behind the gap may
        // be taken for the rest of a record.
        if (error == 0 && got < 0) {
            error = EIO;
        }
        return traits_type::eof();
    }
    setg(chunk, chunk, chunk + got);
    return traits_type::to_int_type(chunk[0]);
}

namespace {

bool ReadFailed(const std::streambuf& in) {
    const auto* file = dynamic_cast<const FirmwareFile*>(&in);
    return file != nullptr && file->ReadError() != 0;
}

} // namespace

LineRead ReadLineRecord(std::streambuf& in, char* buffer) {
    using Traits = std::streambuf::traits_type;
    std::size_t stored = 0;
    bool tookAny = false;
    for (;;) {
        const int c = in.sgetc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            if (tookAny && ReadFailed(in)) {
                // A line cut short by a failed read is not a record.
                buffer[stored] = '\0';
                return LineRead::EndOfFile;
            }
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
