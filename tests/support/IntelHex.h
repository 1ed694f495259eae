// Well-formed Intel HEX records for the files that tests and benchmarks send: the
// loader refuses a file whose ':' records are not whole.
#pragma once

#include <cstddef>
#include <string>

// One record, without a line end: ':', the byte count, `address`, `type`, the `data`
// bytes and the checksum, in upper-case hexadecimal.
std::string IntelHexRecord(unsigned type, unsigned address, const std::string& data);

// The end-of-file record, ":00000001FF".
std::string IntelHexEndRecord();

// `count` data records of 16 bytes each, every one different, at consecutive addresses
// from 0 (wrapping at 64 KiB), each followed by `lineEnd`; then the end-of-file record
// and its `lineEnd`.
std::string IntelHexData(std::size_t count, const std::string& lineEnd = "\n");
