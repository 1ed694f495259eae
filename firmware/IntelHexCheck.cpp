/*
 * Checks records for Intel HEX damage and gathers the address range and size of their data. Take
 * expects the records in file order and hands each sound one to Account, which keeps the address
 * base that later data records build on. FinishFile belongs after the last record, since only then
 * can a missing end record be told. The first damage found is kept, and its text being empty is
 * what marks the file as sound so far.
 */
#include "IntelHexCheck.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// What an editor that saves "UTF-8 with BOM" puts before the first line.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A record holds its byte count, two address bytes, its type and its checksum besides
// its data.
constexpr std::size_t RecordOverheadBytes = 5;

enum RecordType : unsigned char {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegmentAddress = 0x02,
    ExtendedLinearAddress = 0x04,
    LastKnownType = 0x05,
};

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::wstring TwoHexDigits(unsigned value) {
    constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    return {Digits[(value >> 4) & 0xF], Digits[value & 0xF]};
}

bool IsTrailingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

IntelHexCheck::IntelHexCheck(const wchar_t* recordName) : recordName(recordName) {}

void IntelHexCheck::Damaged(std::uint64_t number, const std::wstring& what) {
    damage = std::wstring(recordName) + L" " + std::to_wstring(number) + L": " + what;
}

void IntelHexCheck::Take(const char* record, std::size_t length, std::uint64_t number) {
    // Kept for lines that are not hex records too, so that FinishFile can name the file's real
    // last record.
    lastNumber = number;
    if (!damage.empty()) {
        return;
    }
    std::string_view text(record, length);
    // The mark is taken off so that the ':' behind it is still recognised.
    if (number == 1 && text.starts_with(ByteOrderMark)) {
        byteOrderMark = true;
        text.remove_prefix(ByteOrderMark.size());
    }
    // Other lines, such as comments, are neither checked nor counted as hex records.
    if (!text.starts_with(':')) {
        return;
    }
    // A later record can be the first to get here, when record 1 held the mark but no ':'; the
    // damage is still put at record 1, where the mark stands.
    if (byteOrderMark) {
        // The loader sends a record's bytes as they are: the mark would reach the
        // controller in front of the first record.
        Damaged(1, L"the file begins with a byte-order mark, which the controller would "
                   L"receive; save the file without one");
        return;
    }
    ++hexRecords;
    // Without this, a blank at the end of the line would be reported as a bad digit.
    while (!text.empty() && IsTrailingBlank(text.back())) {
        text.remove_suffix(1);
    }
    const std::string_view digits = text.substr(1);
    std::vector<unsigned char> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t at = 0; at < digits.size(); ++at) {
        const int value = HexDigitValue(digits[at]);
        if (value < 0) {
            // Counted from 1 at the ':', as an editor counts columns.
            Damaged(number, L"character " + std::to_wstring(at + 2) +
                                L" is not a hexadecimal digit (the file is damaged)");
            return;
        }
        // An even position opens a byte with its high half and the next one fills the low half:
        // '3' gives 0x30, then 'A' makes it 0x3A.
        if (at % 2 == 0) {
            bytes.push_back(static_cast<unsigned char>(value << 4));
        } else {
            bytes.back() = static_cast<unsigned char>(bytes.back() | value);
        }
    }
    if (digits.size() % 2 != 0) {
        Damaged(number, L"it holds an odd number of hexadecimal digits (the file is damaged)");
        return;
    }
    if (bytes.size() < RecordOverheadBytes) {
        Damaged(number, L"it is too short for a record (the file is damaged)");
        return;
    }
    // The length test above keeps this subtraction from wrapping below zero.
    const std::size_t held = bytes.size() - RecordOverheadBytes;
    if (bytes[0] != held) {
        Damaged(number, L"its byte count says " + std::to_wstring(bytes[0]) +
                            L" data bytes, but it holds " + std::to_wstring(held) +
                            L" (the file is damaged)");
        return;
    }
    if (bytes[3] > LastKnownType) {
        Damaged(number, L"record type " + TwoHexDigits(bytes[3]) +
                            L" is not one of 00 to 05 (the file is damaged)");
        return;
    }
    // The checksum byte is summed too, so a sound record ends in a zero low byte: 0300300002337A1E
    // adds up to 0x100.
    unsigned sum = 0;
    for (const unsigned char byte : bytes) {
        sum += byte;
    }
    if ((sum & 0xFF) != 0) {
        Damaged(number, L"the checksum does not add up (the file is damaged)");
        return;
    }
    Account(bytes.data(), bytes.size());
}

// Relies on Take having matched the byte count to the bytes held; a shorter record would be read
// past its end.
void IntelHexCheck::Account(const unsigned char* bytes, std::size_t count) {
    const unsigned dataBytes = bytes[0];
    const std::uint64_t offset = (static_cast<std::uint64_t>(bytes[1]) << 8) | bytes[2];
    // Evaluated only when called, after the count has shown that both bytes exist.
    const auto word = [&] { return (static_cast<std::uint64_t>(bytes[4]) << 8) | bytes[5]; };
    switch (bytes[3]) {
    case Data:
        if (dataBytes != 0) {
            const std::uint64_t first = addressBase + offset;
            // The last address is inclusive: base 0x10000, offset 0x0100 and 16 data bytes give
            // 0x10100 to 0x1010F.
            const std::uint64_t last = first + dataBytes - 1;
            image.firstAddress = image.hasData ? std::min(image.firstAddress, first) : first;
            image.lastAddress = image.hasData ? std::max(image.lastAddress, last) : last;
            image.hasData = true;
            // A sum over records, not the span: gaps are left out, and an address written twice
            // counts twice.
            image.dataBytes += dataBytes;
        }
        break;
    case EndOfFile:
        endRecordSeen = true;
        break;
    case ExtendedSegmentAddress:
        if (count == RecordOverheadBytes + 2) {
            // Replaces the base rather than adding to it; 0x1000 here gives 0x10000, as 0x0001
            // does in a linear address record.
            addressBase = word() << 4;
        }
        break;
    case ExtendedLinearAddress:
        if (count == RecordOverheadBytes + 2) {
            addressBase = word() << 16;
        }
        break;
    default:
        break; // start addresses say where to run, not what is stored
    }
}

// Earlier damage is left as it stands, and a file without any hex record is not asked for an end
// record.
void IntelHexCheck::FinishFile() {
    if (damage.empty() && hexRecords != 0 && !endRecordSeen) {
        damage = L"the file ends at " + std::wstring(recordName) + L" " +
                 std::to_wstring(lastNumber) +
                 L" without an end-of-file record: it was cut short (the file is damaged)";
    }
}
