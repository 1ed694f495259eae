// The firmware file format as the loader reads it: the kind rule and the records.
#pragma once

#include <cstddef>
#include <fstream>
#include <streambuf>
#include <string>

// A record holds at most this many bytes; the 100-byte buffer keeps room for its NUL.
constexpr std::size_t MaxLineRecordBytes = 99;
constexpr std::size_t RecordBufferBytes = 100;
constexpr std::size_t BlockRecordBytes = 100;

// A line file is a file whose own name contains ".hex" in any case (main.hex, MAIN.HEX,
// app.Hex); every other file is a block file of 100-byte records. Folder names never
// count. Every part of the loader that needs the kind asks this.
bool IsLineFile(const std::wstring& path);

// The block copy of a line file, beside it: the path up to the first ".hex" (in any
// case) of the file's own name, then ".bin" (main.hex.old gives main.bin, MAIN.HEX
// gives MAIN.bin).
std::wstring BlockCopyPath(const std::wstring& path);

// A firmware file opened for reading records. Reads never throw: a failed read ends
// the reading as the end of the file would, and ReadError() then tells the two apart.
// (The standard file buffer throws from a failed read whatever a stream asks for; this
// one catches that where the bytes are fetched.)
//
//     FirmwareFile file;
//     if (!file.Open(path)) { ... file.ReadError() says why ... }
//     while (ReadLineRecord(file, buffer) == LineRead::Record) { ... }
//     if (file.ReadError() != 0) { ... the file could not be read to its end ... }
class FirmwareFile final : public std::streambuf {
public:
    FirmwareFile() = default;
    ~FirmwareFile() override;
    FirmwareFile(const FirmwareFile&) = delete;
    FirmwareFile& operator=(const FirmwareFile&) = delete;

    // Opens the file at `path` read-only; false, with ReadError() set, when it cannot
    // be opened.
    bool Open(const std::wstring& path);
    bool IsOpen() const { return file.is_open(); }
    // The errno of the failed open or read, or 0 while every read has succeeded.
    int ReadError() const { return error; }

protected:
    int_type underflow() override;

private:
    static constexpr std::size_t ChunkBytes = 64 * 1024;
    std::filebuf file;
    int error = 0;
    char chunk[ChunkBytes];
};

enum class LineRead { Record, EndOfFile, TooLong };

// Reads one line into `buffer` (RecordBufferBytes long): its bytes without the line
// end, then one zero byte; the later bytes of the buffer are left as they were. A
// carriage return directly before the line feed is part of the line end. A line of
// 100 or more bytes is not read (TooLong), and nothing after it is. When `in` is a
// FirmwareFile whose read failed, the line cut short by the failure is not a record:
// the result is EndOfFile and the file's ReadError() is set.
LineRead ReadLineRecord(std::streambuf& in, char* buffer);

// Reads one 100-byte block into `buffer`; false when fewer than 100 bytes remain, or
// when the read failed (a FirmwareFile's ReadError() is then set).
bool ReadBlockRecord(std::streambuf& in, char* buffer);

// The text of a block: its bytes up to its first zero byte, never past the block.
std::size_t BlockTextLength(const char* block);

// Whether a record's bytes begin ";PIC".
bool IsProcessorRecord(const char* record, std::size_t length);
