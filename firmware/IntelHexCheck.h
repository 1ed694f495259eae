// The Intel HEX records of a firmware file, checked as the scan reads them, so that a
// file damaged on its way (a record cut short, a flipped character, a download that
// stopped at a line boundary) is refused before any of it reaches a controller.
//
// A record that begins with ':' must be a whole Intel HEX record: an even number of
// hexadecimal digits (either case), a byte count that matches its length, a record type
// from 00 to 05 and a checksum that adds up. Spaces, tabs and carriage returns after the
// checksum are allowed: editors leave them, and the record before them is whole. A file
// that holds such records must hold an end-of-file record (type 01) too, and must not
// begin with a byte-order mark, which would be sent as part of its first record. Records
// that do not begin with ':' (the processor record, anything else) are not looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the data records of an Intel HEX file fill, for comparing with a release note.
struct HexImage {
    bool hasData = false;           // at least one data record with a byte
    std::uint64_t firstAddress = 0; // of the lowest data byte
    std::uint64_t lastAddress = 0;  // of the highest data byte
    std::uint64_t dataBytes = 0;    // the data bytes of all data records together
};

class IntelHexCheck {
public:
    // `recordName` is how a record is numbered to the user: "line" for a line file,
    // "record" for a block file.
    explicit IntelHexCheck(const wchar_t* recordName);

    // Takes the record numbered `number` (counted from 1): its bytes, without line end.
    // Records after the first damaged one are not looked at.
    void Take(const char* record, std::size_t length, std::uint64_t number);
    // The file has been read to its end: a file of Intel HEX records without an
    // end-of-file record was cut short. Not called for a file whose reading stopped
    // early, whose end was never seen.
    void FinishFile();

    // The first fault found, in the user's words ("line 212: the checksum does not add
    // up (the file is damaged)"); empty while there is none.
    const std::wstring& Damage() const { return damage; }
    const HexImage& Image() const { return image; }

private:
    void Damaged(std::uint64_t number, const std::wstring& what);
    void Account(const unsigned char* bytes, std::size_t count);

    const wchar_t* recordName;
    std::wstring damage;
    std::uint64_t hexRecords = 0;
    std::uint64_t lastNumber = 0;
    bool endRecordSeen = false;
    bool byteOrderMark = false;    // before the first record
    std::uint64_t addressBase = 0; // from the last extended address record
    HexImage image;
};
