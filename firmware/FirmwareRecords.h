// The firmware file format as the loader reads it: the kind rule and the records.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

// A record holds at most this many bytes; the 100-byte buffer keeps room for its NUL.
constexpr std::size_t MaxLineRecordBytes = 99;
constexpr std::size_t RecordBufferBytes = 100;
constexpr std::size_t BlockRecordBytes = 100;

// A line file is any path that contains ".hex" (case-sensitive, anywhere in the
// path); every other path names a block file of 100-byte records.
bool IsLineFile(const std::wstring& path);

// The block copy of a line file: the path up to its first ".hex", then ".bin".
std::wstring BlockCopyPath(const std::wstring& path);

enum class LineRead { Record, EndOfFile, TooLong };

// Reads one line into `buffer` (RecordBufferBytes long): its bytes without the line
// end, then one zero byte; the later bytes of the buffer are left as they were. A
// carriage return directly before the line feed is part of the line end. A line of
// 100 or more bytes is not read (TooLong), and nothing after it is.
LineRead ReadLineRecord(std::streambuf& in, char* buffer);

// Reads one 100-byte block into `buffer`; false when fewer than 100 bytes remain.
bool ReadBlockRecord(std::streambuf& in, char* buffer);

// The text of a block: its bytes up to its first zero byte, never past the block.
std::size_t BlockTextLength(const char* block);

// Whether a record's bytes begin ";PIC".
bool IsProcessorRecord(const char* record, std::size_t length);
