/*
 * Builds Intel HEX text one record at a time. Data records and the end record both go through
 * IntelHexRecord, so the count and checksum are worked out in one place.
 */
#include "IntelHex.h"

namespace {

void AppendHexByte(std::string& text, unsigned byte) {
    constexpr char Digits[] = "0123456789ABCDEF";
    text += Digits[(byte >> 4) & 0xF];
    text += Digits[byte & 0xF];
}

} // namespace

std::string IntelHexRecord(unsigned type, unsigned address, const std::string& data) {
    std::string record = ":";
    unsigned sum = 0;
    // Writes a byte and adds it to the sum in one step, so the checksum covers exactly what was
    // written. The count is a single byte, so data may hold at most 255 bytes.
    const auto put = [&](unsigned byte) {
        AppendHexByte(record, byte & 0xFF);
        sum += byte & 0xFF;
    };
    put(static_cast<unsigned>(data.size()));
    put(address >> 8);
    put(address);
    put(type);
    for (const char byte : data) {
        put(static_cast<unsigned char>(byte));
    }
    // The checksum brings the sum of the record's bytes to 0 modulo 256: the end record sums to
    // 0x01 and gets FF. The last mask turns 0x100 into 00 when the sum's low byte is 0.
    AppendHexByte(record, (0x100 - (sum & 0xFF)) & 0xFF);
    return record;
}

std::string IntelHexEndRecord() {
    return IntelHexRecord(0x01, 0, "");
}

std::string IntelHexData(std::size_t count, const std::string& lineEnd) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        std::string data;
        for (unsigned k = 0; k < 16; ++k) {
            data += static_cast<char>((i * 7 + k * 13) & 0xFF);
        }
        text += IntelHexRecord(0x00, static_cast<unsigned>((i * 16) % 0x10000), data) + lineEnd;
    }
    return text + IntelHexEndRecord() + lineEnd;
}
