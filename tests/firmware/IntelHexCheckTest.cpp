// Line files as toolchains, editors and broken downloads leave them: the whole ones scan
// as before, with what their data fills; a damaged one is refused with the line where
// its damage is, and its block copy, scanned as a block file, names the same record.
#include "../../firmware/FirmwareRecords.h"
#include "../../firmware/ScanFirmwareFile.h"
#include "../../platform/services/text.h"
#include "../../state/LoaderState.h"
#include "support/IntelHex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

const std::string Processor = ";PIC18F4550";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// `text` with its `line`th line (from 1) given to `change`.
template <typename Change> std::string ChangeLine(std::string text, int line, Change change) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) {
        start = text.find('\n', start) + 1;
    }
    const std::size_t end = text.find('\n', start);
    std::string changed = text.substr(start, end - start);
    change(changed);
    return text.replace(start, end - start, changed);
}

struct HexCase {
    const char* name;
    std::string content;
    std::wstring damage; // for the line file; the block copy says "record" for "line"
    bool hasData = true;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t dataBytes = 0;
};

// The block copy's record N is the line file's line N.
std::wstring AsRecord(std::wstring damage) {
    if (damage.rfind(L"line ", 0) == 0) {
        return L"record " + damage.substr(5);
    }
    const std::size_t at = damage.find(L"at line ");
    return at == std::wstring::npos ? damage : damage.replace(at, 8, L"at record ");
}

ScanReport Scan(const fs::path& file) {
    loaderState.FirmwarePath = WidenAnsi(file.string());
    const bool line = IsLineFile(loaderState.FirmwarePath);
    ScanReport report;
    ScanFirmwareFile(line ? BlockCopyPath(loaderState.FirmwarePath) : L"", line, &report);
    return report;
}

class IntelHexFiles : public ::testing::TestWithParam<HexCase> {};

const std::string Good = IntelHexData(4) + Processor + "\n";

} // namespace

TEST_P(IntelHexFiles, WholeFilesScanAsBeforeDamagedOnesAreRefusedWithTheirLine) {
    const HexCase& c = GetParam();
    TempDir dir;
    const ScanReport line = Scan(dir.Write("main.hex", c.content));
    EXPECT_EQ(line.damage, c.damage);
    EXPECT_EQ(loaderState.FileCannotBeSentWhole, !c.damage.empty());
    // The count and the processor are as they always were, damaged or not: every line,
    // less the last.
    EXPECT_EQ(loaderState.TotalRecords.load(),
              static_cast<std::uint32_t>(std::count(c.content.begin(), c.content.end(), '\n') - 1));
    EXPECT_EQ(line.processorFound, c.content.rfind(Processor, 0) == 0 ||
                                       c.content.find("\n" + Processor) != std::string::npos);
    // The block copy is written all the same, as from any file read to its end.
    EXPECT_TRUE(line.blockCopyWritten);
    EXPECT_EQ(line.image.hasData, c.hasData);
    if (c.hasData) {
        EXPECT_EQ(line.image.firstAddress, c.first);
        EXPECT_EQ(line.image.lastAddress, c.last);
        EXPECT_EQ(line.image.dataBytes, c.dataBytes);
    }

    const ScanReport block = Scan(dir.path() / "main.bin");
    EXPECT_EQ(block.damage, AsRecord(c.damage));
    EXPECT_EQ(loaderState.FileCannotBeSentWhole, !c.damage.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntelHexFiles,
    ::testing::Values(
        HexCase{"LineFeeds", Good, L"", true, 0x0000, 0x003F, 64},
        HexCase{"CrLf", IntelHexData(4, "\r\n") + Processor + "\r\n", L"", true, 0, 0x3F, 64},
        HexCase{"LowerCaseDigits", Lower(IntelHexData(4)) + Processor + "\n", L"", true, 0, 0x3F,
                64},
        HexCase{"ProcessorFirst", Processor + "\n" + IntelHexData(2), L"", true, 0, 0x1F, 32},
        HexCase{"AddressRecordsOfEveryType",
                IntelHexRecord(0x04, 0, std::string("\x00\x01", 2)) + "\n" +
                    IntelHexRecord(0x00, 0x0010, "ABCD") + "\n" +
                    IntelHexRecord(0x02, 0, std::string("\x10\x00", 2)) + "\n" +
                    IntelHexRecord(0x00, 0x0000, "EF") + "\n" +
                    IntelHexRecord(0x03, 0, std::string("\x00\x00\x01\x00", 4)) + "\n" +
                    IntelHexRecord(0x05, 0, std::string("\x00\x00\x01\x00", 4)) + "\n" +
                    IntelHexEndRecord() + "\n" + Processor + "\n",
                L"", true, 0x10000, 0x10013, 6},
        HexCase{"BlanksAfterTheChecksum", ChangeLine(Good, 2, [](std::string& l) { l += " \t "; }),
                L"", true, 0, 0x3F, 64},
        HexCase{"NoIntelHexAtAll", "A\nB\n" + Processor + "\n", L"", false},
        HexCase{"OneDigitChanged",
                ChangeLine(Good, 3, [](std::string& l) { l[12] = l[12] == '0' ? '1' : '0'; }),
                L"line 3: the checksum does not add up (the file is damaged)", true, 0, 0x1F, 32},
        HexCase{"CutInTheMiddleOddDigits",
                ChangeLine(Good, 2, [](std::string& l) { l.resize(20); }),
                L"line 2: it holds an odd number of hexadecimal digits (the file is damaged)", true,
                0, 0x0F, 16},
        HexCase{"CutInTheMiddle", ChangeLine(Good, 4, [](std::string& l) { l.resize(21); }),
                L"line 4: its byte count says 16 data bytes, but it holds 5 (the file is damaged)",
                true, 0, 0x2F, 48},
        HexCase{"WrongByteCount", ChangeLine(Good, 1, [](std::string& l) { l[2] = '1'; }),
                L"line 1: its byte count says 17 data bytes, but it holds 16 (the file is damaged)",
                false},
        HexCase{"NotAHexDigit", ChangeLine(Good, 2, [](std::string& l) { l[9] = 'G'; }),
                L"line 2: character 10 is not a hexadecimal digit (the file is damaged)", true, 0,
                0x0F, 16},
        HexCase{"UnknownRecordType",
                IntelHexRecord(0x06, 0, "") + "\n" + IntelHexEndRecord() + "\n",
                L"line 1: record type 06 is not one of 00 to 05 (the file is damaged)", false},
        HexCase{"TooShortForARecord", ":00\n" + IntelHexEndRecord() + "\n",
                L"line 1: it is too short for a record (the file is damaged)", false},
        HexCase{"EndsWithoutItsEndRecord", IntelHexData(3).substr(0, 3 * 44),
                L"the file ends at line 3 without an end-of-file record: it was cut short (the "
                L"file is damaged)",
                true, 0, 0x2F, 48},
        HexCase{"ByteOrderMark", "\xEF\xBB\xBF" + Good,
                L"line 1: the file begins with a byte-order mark, which the controller would "
                L"receive; save the file without one",
                false},
        HexCase{"ByteOrderMarkBeforeTheProcessor",
                "\xEF\xBB\xBF" + Processor + "\n" + IntelHexData(1),
                L"line 1: the file begins with a byte-order mark, which the controller would "
                L"receive; save the file without one",
                false}),
    [](const ::testing::TestParamInfo<HexCase>& info) { return info.param.name; });

// Damage ahead of a line too long to send is what the user is told; the scan stops at
// the long line, and no copy is written from a file not read to its end.
TEST(IntelHexFile, DamageBeforeALineTooLongIsToldFirst) {
    TempDir dir;
    const std::string content =
        ChangeLine(Good, 2, [](std::string& l) { l[12] = l[12] == '0' ? '1' : '0'; }) +
        std::string(120, 'x') + "\n";
    const ScanReport report = Scan(dir.Write("main.hex", content));
    EXPECT_EQ(report.damage, L"line 2: the checksum does not add up (the file is damaged)");
    EXPECT_EQ(report.tooLongLine, 7u);
    EXPECT_TRUE(loaderState.FileCannotBeSentWhole);
    EXPECT_FALSE(report.blockCopyWritten);
}

// A block file's count ends at its first processor block, but its damage is found
// wherever it lies.
TEST(IntelHexFile, BlockFileDamagedAfterItsProcessorBlock) {
    TempDir dir;
    auto block = [](const std::string& text) {
        std::string b(100, '\0');
        return b.replace(0, text.size(), text);
    };
    const std::string damaged = ChangeLine(IntelHexData(1), 1, [](std::string& l) { l[5] = 'F'; });
    const fs::path file = dir.Write("fw.bin", block(Processor) + block(damaged.substr(0, 43)) +
                                                  block(IntelHexEndRecord()));
    const ScanReport report = Scan(file);
    EXPECT_EQ(report.damage, L"record 2: the checksum does not add up (the file is damaged)");
    EXPECT_EQ(loaderState.TotalRecords.load(), 0u);
    EXPECT_TRUE(loaderState.FileCannotBeSentWhole);
}
