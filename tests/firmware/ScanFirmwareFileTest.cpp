/*
 * Writes small firmware files into a temporary folder, scans them with ScanFirmwareFile and checks
 * the record count, the processor text, the report and the block copy on disk. Input and output
 * pass partly through the global loaderState: the path has to be in FirmwarePath before the scan,
 * and the count and the sendable flags are read from it afterwards. Line files (.hex) are split at
 * line ends and copied into 100-byte blocks; other files are read as such blocks directly. Many
 * tests scan a file both ways or place an older copy beside it, to show when that copy is replaced
 * and when it must stay.
 */
#include "../../firmware/ScanFirmwareFile.h"
#include "../../firmware/FirmwareRecords.h"
#include "../../platform/services/text.h"
#include "../../state/LoaderState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

// The stored count is the number of records less one, so a scan that read none gives 0 - 1, which
// wraps to the top of 32 bits.
constexpr std::uint32_t NoRecord = 4294967295u;

// Keeps one scan's results apart from loaderState, which the next scan overwrites; the line file
// and its copy can then be compared.
struct Scan {
    std::uint32_t total;
    std::wstring processor;
    ScanReport report;
};

// Scans `file` the way its name asks for: a line file also gets its block copy written beside it,
// a block file gets an empty copy path. The scan takes its input from loaderState.FirmwarePath, so
// that is set first.
Scan ScanPath(const fs::path& file) {
    loaderState.FirmwarePath = WidenAnsi(file.string());
    const bool copy = IsLineFile(loaderState.FirmwarePath);
    Scan scan;
    scan.processor =
        ScanFirmwareFile(copy ? BlockCopyPath(loaderState.FirmwarePath) : L"", copy, &scan.report);
    scan.total = loaderState.TotalRecords.load();
    return scan;
}

// The block copy as the format describes it: each line, its zero byte, and after that
// whatever earlier, longer lines left in a 100-byte buffer that started out zeroed.
std::string ExpectedCopy(const std::vector<std::string>& lines) {
    // The buffer lives across all lines on purpose. After "AAAA" and then "BB" the second block
    // begins B, B, zero, A, zero: the fourth byte is left from the first line. Clearing it for
    // each line would expect other bytes than the format has.
    std::string buffer(100, '\0');
    std::string copy;
    for (const std::string& line : lines) {
        buffer.replace(0, line.size(), line);
        // A line may have at most 99 bytes, so that this zero still falls inside the 100-byte
        // buffer.
        buffer[line.size()] = '\0';
        copy += buffer;
    }
    return copy;
}

// A 100-byte block holding `text` and zero bytes after it.
std::string Block(const std::string& text) {
    std::string block(100, '\0');
    block.replace(0, text.size(), text);
    return block;
}

// One line file and what its scan must give. With a `tooLongLine` other than 0, counted from 1,
// `records` holds just the lines ahead of it.
struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> records; // what the scan reads, in order
    std::wstring processor;
    std::uint32_t tooLongLine;
    // A block file stops at its first processor block, a line file at its end: the two
    // agree when the only processor record is the last record.
    bool copyScansAlike = true;
};

class LineFileScan : public ::testing::TestWithParam<LineCase> {};

} // namespace

TEST_P(LineFileScan, CountsFindsTheProcessorAndWritesTheBlockCopy) {
    const LineCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir.Write("main.hex", c.content);
    const Scan scan = ScanPath(file);

    // With no records the subtraction wraps to the same value as NoRecord, which is what an empty
    // file must give.
    EXPECT_EQ(scan.total, static_cast<std::uint32_t>(c.records.size()) - 1);
    EXPECT_EQ(scan.processor, c.processor);
    EXPECT_EQ(scan.report.tooLongLine, c.tooLongLine);
    EXPECT_EQ(loaderState.UnsendableLine, c.tooLongLine);
    // A line that is too long stops the scan, so the file was not read to its end and there is no
    // copy to compare.
    if (c.tooLongLine != 0) {
        EXPECT_FALSE(fs::exists(dir.path() / "main.bin"));
        EXPECT_FALSE(scan.report.blockCopyWritten);
        return;
    }
    ASSERT_TRUE(scan.report.blockCopyWritten);
    EXPECT_EQ(ReadBytes(dir.path() / "main.bin"), ExpectedCopy(c.records));

    if (!c.copyScansAlike) {
        return;
    }
    // The copy read as a block file gives the same count and processor.
    const Scan copy = ScanPath(dir.path() / "main.bin");
    EXPECT_EQ(copy.total, scan.total);
    EXPECT_EQ(copy.processor, scan.processor);
}

// The limit is 99 bytes without the line end: a CR directly before the LF is not counted, while a
// CR elsewhere is data. In "100BytesStopsTheScan" one record comes before the long line, so the
// total is 1 - 1 = 0 and the line reported is 2. A processor record has to begin with ";PIC" in
// capitals at its first byte; semicolons are then trimmed from both ends but kept inside, so
// ";PIC18;F;;" gives "PIC18;F".
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFileScan,
    ::testing::Values(
        LineCase{"ProcessorLast",
                 "AAAA\nBB\n;PIC18F4550\n",
                 {"AAAA", "BB", ";PIC18F4550"},
                 L"PIC18F4550",
                 0},
        LineCase{"CrLf",
                 "AAAA\r\nBB\r\n;PIC18F4550\r\n",
                 {"AAAA", "BB", ";PIC18F4550"},
                 L"PIC18F4550",
                 0},
        LineCase{"LoneCrIsAByte", "A\rB\n;PIC1\n", {"A\rB", ";PIC1"}, L"PIC1", 0},
        LineCase{"NoLineEndAtTheEnd", "X\n;PICX", {"X", ";PICX"}, L"PICX", 0},
        LineCase{"EmptyLineInTheMiddle", "AB\n\nC\n;PIC2\n", {"AB", "", "C", ";PIC2"}, L"PIC2", 0},
        LineCase{"OneLineNoProcessor", "ABC\n", {"ABC"}, L"No processor found in file", 0},
        LineCase{"EmptyFile", "", {}, L"No processor found in file", 0},
        LineCase{"Exactly99Bytes",
                 std::string(99, 'x') + "\n;PIC3\n",
                 {std::string(99, 'x'), ";PIC3"},
                 L"PIC3",
                 0},
        LineCase{"99BytesWithCrLf",
                 std::string(99, 'x') + "\r\n;PIC3\r\n",
                 {std::string(99, 'x'), ";PIC3"},
                 L"PIC3",
                 0},
        LineCase{"TwoProcessorLinesLastWins",
                 ";PICA\nx\n;PICB\ny\n",
                 {";PICA", "x", ";PICB", "y"},
                 L"PICB",
                 0,
                 false},
        LineCase{"SemicolonsTrimmedAtBothEnds", ";PIC18;F;;\n", {";PIC18;F;;"}, L"PIC18;F", 0},
        LineCase{"NotAProcessorRecord",
                 ";pic1\n ;PIC2\n",
                 {";pic1", " ;PIC2"},
                 L"No processor found in file",
                 0},
        LineCase{"NulInsideALine",
                 std::string("A\0B\n;PIC4\n", 10),
                 {std::string("A\0B", 3), ";PIC4"},
                 L"PIC4",
                 0},
        LineCase{"100BytesStopsTheScan",
                 "first\n" + std::string(100, 'y') + "\nlast\n",
                 {"first"},
                 L"No processor found in file",
                 2},
        LineCase{"100BytesFirst", std::string(150, 'y'), {}, L"No processor found in file", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanFirmwareFile, BinaryGarbageAsALineFileNeitherCrashesNorOverruns) {
    TempDir dir;
    std::string garbage;
    for (int i = 0; i < 5000; ++i) {
        garbage += static_cast<char>((i * 7919) % 256);
    }
    const Scan scan = ScanPath(dir.Write("noise.hex", garbage));
    EXPECT_NE(scan.report.tooLongLine, 0u);
    EXPECT_FALSE(fs::exists(dir.path() / "noise.bin"));
}

TEST(ScanFirmwareFile, BlockFiles) {
    TempDir dir;
    const std::string block = [] {
        std::string b(100, '\0');
        b.replace(0, 5, "DATA1");
        return b;
    }();
    std::string processorA(100, '\0');
    processorA.replace(0, 7, ";PICA;;");
    std::string processorB(100, '\0');
    processorB.replace(0, 5, ";PICB");

    // A short remainder is neither counted nor examined.
    Scan scan = ScanPath(dir.Write("short.bin", block + block + std::string(50, 'z')));
    // Two whole blocks give 2 - 1 = 1; counting the 50 bytes left over would give 2.
    EXPECT_EQ(scan.total, 1u);
    EXPECT_EQ(scan.processor, L"No processor found in file");

    // The first processor block wins, and the count stops there.
    scan = ScanPath(dir.Write("two.bin", block + processorA + block + processorB + block));
    // The processor block is the second one and is itself counted: 2 - 1 = 1, whatever follows it.
    EXPECT_EQ(scan.total, 1u);
    EXPECT_EQ(scan.processor, L"PICA");

    // A block with no zero byte: its text is its own 100 bytes and nothing beyond.
    const std::string full = ";PIC" + std::string(96, 'Q');
    // The block after it is filled with R, so a read past the hundredth byte would show in the
    // text.
    scan = ScanPath(dir.Write("full.bin", full + std::string(100, 'R')));
    EXPECT_EQ(scan.total, 0u);
    EXPECT_EQ(scan.processor, L"PIC" + std::wstring(96, L'Q'));
}

// A file is a line file when its last path component contains ".hex" in any case, even with more
// after it. The copy's name is cut at that point and given ".bin", so "main.hex.old" becomes
// "main.bin". Folder names do not count, a path ending in a slash has no name of its own, and a
// file of the other kind gets an empty copy path.
TEST(FirmwareFileKind, ComesFromTheFileOwnNameOnly) {
    struct Case {
        const wchar_t* path;
        bool lineFile;
        const wchar_t* copyPath;
    };
    for (const Case& c :
         {Case{L"/fw/main.hex", true, L"/fw/main.bin"},
          Case{L"/fw/main.hex.old", true, L"/fw/main.bin"}, Case{L"main.hex", true, L"main.bin"},
          Case{L"/old.hex/fw.bin", false, L""},
          Case{L"/a.hex/b.hex/c.hex", true, L"/a.hex/b.hex/c.bin"},
          Case{L"/fw/MAIN.HEX", true, L"/fw/MAIN.bin"}, Case{L"/fw/app.Hex", true, L"/fw/app.bin"},
          Case{L"/fw/main.HEX.old", true, L"/fw/main.bin"},
          Case{L"/fw/\u00dcbung.HEX", true, L"/fw/\u00dcbung.bin"},
          Case{L"/OLD.HEX/fw.bin", false, L""}, Case{L"/fw/main.he", false, L""},
          Case{L"/fw/main.h\u00e9x", false, L""}, Case{L"/fw.hex/", false, L""}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(IsLineFile(c.path), c.lineFile);
        EXPECT_EQ(BlockCopyPath(c.path), c.copyPath);
    }
}

TEST(ScanFirmwareFile, HexInAnyCaseMakesALineFileAndItsCopyBesideIt) {
    struct Case {
        std::string name;
        bool lineFile;
        std::string copyName; // beside the file, or empty
    };
    const std::string lines = "AAAA\nBB\n;PIC18F4550\n";
    for (const Case& c :
         {Case{"MAIN.HEX", true, "MAIN.bin"}, Case{"app.Hex", true, "app.bin"},
          Case{"plain.hex", true, "plain.bin"},
          Case{"\xc3\x9c"
               "bung.HEX",
               true,
               "\xc3\x9c"
               "bung.bin"},
          Case{"\xe5\xbc\xa0\xe4\xbc\x9f.hex", true, "\xe5\xbc\xa0\xe4\xbc\x9f.bin"},
          Case{"x.hex/fw.bin", false, ""}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file =
            dir.Write(c.name, c.lineFile ? lines : Block("AAAA") + Block(";PICB"));
        const Scan scan = ScanPath(file);
        // The line file has three records and the block file two, which gives 2 and 1.
        EXPECT_EQ(scan.total, c.lineFile ? 2u : 1u);
        EXPECT_EQ(scan.processor, c.lineFile ? L"PIC18F4550" : L"PICB");
        EXPECT_EQ(scan.report.blockCopyWritten, c.lineFile);
        if (c.lineFile) {
            EXPECT_EQ(ReadBytes(file.parent_path() / c.copyName),
                      ExpectedCopy({"AAAA", "BB", ";PIC18F4550"}));
        }
        // Counting the files in the whole tree also catches a copy that landed in another folder
        // or a temporary file left behind.
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, c.lineFile ? 2u : 1u);
    }
}

TEST(ScanFirmwareFile, HexInAFolderNameNeitherMakesALineFileNorMovesTheCopy) {
    TempDir dir;
    std::string block(100, '\0');
    block.replace(0, 5, ";PIC9");
    const fs::path file = dir.Write("old.hex/fw.bin", std::string(100, 'A') + block);
    // This is where the copy would land if the path were cut at the ".hex" of its folder, so its
    // bytes must stay as they are.
    dir.Write("old.bin", "unrelated");
    const Scan scan = ScanPath(file);
    EXPECT_EQ(scan.total, 1u);
    EXPECT_EQ(scan.processor, L"PIC9");
    EXPECT_EQ(ReadBytes(dir.path() / "old.bin"), "unrelated");
}

TEST(ScanFirmwareFile, ANameThatIsNotTextOpensThatFileByteForByte) {
    TempDir dir;
    // The chosen file, and a decoy named as its name would read with U+FFFD.
    const fs::path chosen = dir.Write("lat\xe9.hex", "A\n;PICREAL\n");
    // The byte E9 alone is not valid UTF-8. If it were lost on the way through the wide path, the
    // scan would open this decoy and give a total of 2, and its copy would overwrite the other
    // decoy.
    dir.Write("lat\xef\xbf\xbd.hex", "B\nC\n;PICDECOY\n");
    dir.Write("lat\xef\xbf\xbd.bin", "decoy copy");
    const Scan scan = ScanPath(chosen);
    EXPECT_EQ(scan.processor, L"PICREAL");
    EXPECT_EQ(scan.total, 1u);
    EXPECT_EQ(ReadBytes(dir.path() / "lat\xe9.bin"), ExpectedCopy({"A", ";PICREAL"}));
    EXPECT_EQ(ReadBytes(dir.path() / "lat\xef\xbf\xbd.bin"), "decoy copy");
}

TEST(ScanFirmwareFile, AReadErrorEndsTheScanAsAFailureNeverAnAbort) {
    // The kernel refuses to read a process's memory at address 0.
    loaderState.FirmwarePath = L"/proc/self/mem";
    ScanReport report;
    const std::wstring text = ScanFirmwareFile(L"", false, &report);
    // Opening this file succeeds and the first read fails, so the error comes from the read and
    // not from the open.
    EXPECT_EQ(report.readError, EIO);
    EXPECT_EQ(text, L"No processor found in file");
    EXPECT_EQ(loaderState.TotalRecords.load(), NoRecord);
    EXPECT_TRUE(loaderState.FileCannotBeSentWhole);
}

TEST(ScanFirmwareFile, MoreRecordsThanTheCountHoldsCannotBeSentWhole) {
    struct Case {
        const char* name;
        std::string content;
        bool sendable;
        std::uint32_t total;
    };
    // The count starts just below the top of 32 bits, so that a small file reaches it.
    for (const Case& c :
         {Case{"last.hex", "A\n", true, 0xFFFFFFFEu},
          Case{"wraps.hex", "A\nB\n", false, 0xFFFFFFFFu},
          Case{"wraps.bin", std::string(200, 'B'), false, 0xFFFFFFFFu},
          Case{"longAtTheTop.hex", "A\n" + std::string(100, 'L') + "\n", false, 0xFFFFFFFEu}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.Write(c.name, c.content);
        // The stored total is the start plus the records less one. One record gives 0xFFFFFFFE,
        // which still fits; a second wraps the count to 0 and the total to 0xFFFFFFFF, the value
        // that stands for no record. In "longAtTheTop.hex" the count fits and the long line alone
        // makes the file unsendable.
        SetScanCountStartForTesting(0xFFFFFFFEu);
        const Scan scan = ScanPath(file);
        // The start value outlives the scan, so it is put back before later tests count from it.
        SetScanCountStartForTesting(0);
        EXPECT_EQ(loaderState.FileCannotBeSentWhole, !c.sendable);
        EXPECT_EQ(scan.total, c.total);
        EXPECT_EQ(scan.report.blockCopyWritten, c.sendable);
    }
}

TEST(ScanFirmwareFile, AnUnreadableFileLeavesAnExistingCopyAsItWas) {
    TempDir dir;
    dir.Write("main.bin", "the good copy");
    const Scan scan = ScanPath(dir.path() / "main.hex"); // removed after it was chosen
    EXPECT_EQ(scan.total, NoRecord);
    EXPECT_EQ(scan.processor, L"No processor found in file");
    EXPECT_FALSE(scan.report.blockCopyWritten);
    EXPECT_EQ(ReadBytes(dir.path() / "main.bin"), "the good copy");
    // One entry means that the failed scan left no temporary file beside the old copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ScanFirmwareFile, ATooLongLineLeavesAnExistingCopyAsItWas) {
    TempDir dir;
    dir.Write("main.bin", "the good copy");
    dir.Write("main.hex", "A\nB\n" + std::string(120, 'L') + "\n;PIC\n");
    const Scan scan = ScanPath(dir.path() / "main.hex");
    EXPECT_EQ(scan.total, 1u);
    EXPECT_EQ(scan.report.tooLongLine, 3u);
    EXPECT_EQ(ReadBytes(dir.path() / "main.bin"), "the good copy");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(ScanFirmwareFile, AWholeReadReplacesAnExistingCopy) {
    TempDir dir;
    // The old copy is longer than the new one, 1000 bytes against 200, so any tail left from it
    // would fail the comparison.
    dir.Write("main.bin", std::string(1000, 'o'));
    dir.Write("main.hex", "A\n;PIC\n");
    ScanPath(dir.path() / "main.hex");
    EXPECT_EQ(ReadBytes(dir.path() / "main.bin"), ExpectedCopy({"A", ";PIC"}));
}

TEST(ScanFirmwareFile, MissingCopyFolderStillScans) {
    TempDir dir;
    loaderState.FirmwarePath = WidenAnsi(dir.Write("main.hex", "A\n;PIC7\n").string());
    ScanReport report;
    // The copy's folder does not exist. The scan must not create it, and failing to write the copy
    // must not cost the count or the processor.
    const std::wstring text =
        ScanFirmwareFile(WidenAnsi((dir.path() / "gone" / "main.bin").string()), true, &report);
    EXPECT_EQ(text, L"PIC7");
    EXPECT_EQ(loaderState.TotalRecords.load(), 1u);
    EXPECT_FALSE(report.blockCopyWritten);
    EXPECT_FALSE(fs::exists(dir.path() / "gone"));
}

TEST(ScanFirmwareFile, NonAsciiPathsOpenAndTheirCopyLandsBeside) {
    TempDir dir;
    const fs::path folder = dir.path() / u8"Übergröße";
    fs::create_directories(folder);
    const fs::path file = folder / u8"fïrmwäre.hex";
    dir.Write(fs::relative(file, dir.path()).string(), "A\nB\n;PIC18\n");
    // The name has 12 characters but 14 bytes in UTF-8. Finding it 12 from the end shows that each
    // accented letter became one wide character.
    ASSERT_EQ(WidenAnsi(file.string()).find(L"fïrmwäre"), WidenAnsi(file.string()).size() - 12);
    const Scan scan = ScanPath(file);
    EXPECT_EQ(scan.total, 2u);
    EXPECT_EQ(scan.processor, L"PIC18");
    EXPECT_TRUE(fs::exists(folder / u8"fïrmwäre.bin"));
}
