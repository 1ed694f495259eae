/*
 * Turns invented transfers into log lines with StationLogLine and reads them back, so that the
 * writer and the reader are held to one format. Ended makes the transfer, with fixed times and
 * counts. The tests of a whole log put lines into a file with Append and look at the records, the
 * count of skipped lines and the problem that ReadStationLog gives. The tests of one line call
 * ReadStationLogLine directly, and must take the line feed off first.
 */
#include "../../station/StationLogReader.h"
#include "../../platform/services/text.h"
#include "../../station/StationLog.h"
#include "support/HostileTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The times are fixed, so a failure repeats exactly: 20000 hours are 833 days and 8 hours, which
// makes the start 1972-04-13T08:00:01.234Z and the end 61 seconds later. The odd 234 ms show
// whether the milliseconds survive the log.
TransferStatus Ended(const std::wstring& unit, const std::wstring& message,
                     TransferStatus::State state) {
    TransferStatus t;
    t.port = "ttyACM3";
    t.unit = unit;
    t.usbPort = L"1-2.10";
    t.sent = 1234;
    t.total = 5678;
    t.state = state;
    t.message = message;
    t.started = std::chrono::system_clock::time_point{} + 20000h + 1234ms;
    t.ended = t.started + 61s;
    return t;
}

// The stream is closed on return, so the bytes are in the file before the next read of it. Binary
// mode keeps the damaged bytes as they are given.
void Append(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

} // namespace

TEST(StationLogReader, ReadsBackEveryFieldThatTheLogWroteWhateverItsCharacters) {
    TempDir dir;
    fs::create_directories(dir.path() / "Müller" / "张伟");
    const fs::path log = dir.path() / "Müller" / "张伟" / "station 😀.jsonl";
    const std::vector<std::wstring> files{L"C:\\users\\Müller\\fw.hex", L"/home/张伟/固件.hex",
                                          L"/media/😀/MAIN.HEX"};
    const std::vector<TransferStatus> transfers{
        Ended(L"QVX-0001", L"Programming Complete: Controller should reboot.",
              TransferStatus::State::Complete),
        Ended(L"张伟-😀",
              L"Timeout while sending data from Line: 0\nof file: C:\\users\\Müller\\"
              L"fw.hex.\n\"quoted\"\ttab \x01 bell \x7f",
              TransferStatus::State::Failed),
        Ended(L"1-2.10", L"", TransferStatus::State::AlreadyDone)};
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        Append(log, StationLogLine(transfers[i], files[i], "ab12"));
    }
    const StationLogContents read = ReadStationLog(WidenAnsi(log.string()));
    EXPECT_EQ(read.problem, L"");
    EXPECT_EQ(read.skipped, 0u);
    ASSERT_EQ(read.records.size(), transfers.size());
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        SCOPED_TRACE(i);
        const StationLogRecord& r = read.records[i];
        const TransferStatus& t = transfers[i];
        EXPECT_EQ(r.port, L"ttyACM3");
        EXPECT_EQ(r.unit, t.unit);
        EXPECT_EQ(r.usbPort, L"1-2.10");
        EXPECT_EQ(r.file, files[i]);
        EXPECT_EQ(r.sha256, L"ab12");
        EXPECT_EQ(r.recordsSent, 1234u);
        EXPECT_EQ(r.recordsTotal, 5678u);
        EXPECT_EQ(r.result, WidenAnsi(StateName(t.state)));
        EXPECT_EQ(r.message, t.message);
        EXPECT_EQ(r.started, WidenAnsi(UtcTimestamp(t.started)));
        EXPECT_EQ(r.ended, WidenAnsi(UtcTimestamp(t.ended)));
    }
}

TEST(StationLogReader, ALineThatIsNoRecordIsSkippedAndCountedAndTheRestRead) {
    TempDir dir;
    const fs::path log = dir.path() / "station.jsonl";
    const std::string good =
        StationLogLine(Ended(L"QVX-1", L"", TransferStatus::State::Complete), L"fw.hex", "ab");
    // The replacements change text inside a good line and so keep its line feed; the trailing text
    // goes in at size() - 1, just before it. Without that line feed a damaged line would run into
    // the next one, and the count of skipped lines would no longer be the count of entries here.
    const std::vector<std::string> damaged{
        good.substr(0, good.size() / 2) + "\n", // torn
        "\n",
        "not json at all\n",
        "{\"port\": \"ttyACM3\"}\n", // not every field
        std::string(good).replace(good.find("1234"), 4, "-1234"),
        std::string(good).replace(good.find("1234"), 4, "01234"),
        std::string(good).replace(good.find("QVX-1"), 5, "QVX\xff"),      // not UTF-8
        std::string(good).replace(good.find("QVX-1"), 5, "\xc0\xb1"),     // overlong
        std::string(good).replace(good.find("QVX-1"), 5, "\xed\xa0\x80"), // a surrogate
        std::string(good).replace(good.find("QVX-1"), 5, "Q\\x"),         // no such escape
        std::string(good).replace(good.find("QVX-1"), 5, "\\u12G4"),
        std::string(good).replace(good.find("QVX-1"), 5, "tab\there"), // control character
        std::string(good).insert(good.size() - 1, " x"),               // trailing text
        std::string(good).replace(good.find("\"ab\""), 4, "null"),
    };
    Append(log, good);
    for (const std::string& line : damaged) {
        Append(log, line);
    }
    Append(log, good);
    // A last line still being written is left for a later reading.
    Append(log, good.substr(0, 20));
    const StationLogContents read = ReadStationLog(WidenAnsi(log.string()));
    // The two whole good lines stand before and after the damaged ones, so reading must go on past
    // the damage. The 20 bytes at the end have no line feed yet and count neither as a record nor
    // as skipped.
    EXPECT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.skipped, damaged.size());
    // Once it is whole, it is read.
    Append(log, good.substr(20));
    EXPECT_EQ(ReadStationLog(WidenAnsi(log.string())).records.size(), 3u);

    EXPECT_EQ(ReadStationLog(WidenAnsi((dir.path() / "none.jsonl").string())).problem,
              L"cannot be read");
}

TEST(StationLogReader, EscapesAsJsonWritesThemAnySurrogatePairMadeOneCharacter) {
    const std::string good =
        StationLogLine(Ended(L"QVX-1", L"", TransferStatus::State::Complete), L"fw.hex", "ab");
    struct Case {
        std::string written;
        std::wstring read;
    };
    for (const Case& c : {Case{R"(\"\\\/\b\f\n\r\t)", L"\"\\/\b\f\n\r\t"},
                          Case{R"(\u00e9\u00C9\u4e2d)", L"éÉ中"}, Case{R"(\ud83d\ude00)", L"😀"},
                          Case{"\xf0\x9f\x98\x80", L"😀"}, Case{R"(\ud83d)", L"\uFFFD"},
                          Case{R"(\ude00x)", L"\uFFFDx"}, Case{R"(\ud83d\u0041)", L"\uFFFDA"}}) {
        SCOPED_TRACE(c.written);
        std::string line = good;
        line.pop_back(); // its line feed
        line.replace(line.find("QVX-1"), 5, c.written);
        const std::optional<StationLogRecord> record = ReadStationLogLine(line);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->unit, c.read);
    }
}

// Whatever a device said, its record is one line of valid JSON that reads back exactly.
TEST(StationLogReader, ADevicesWordsReadBackExactlyFromOneLineEach) {
    for (const HostileText& hostile : HostileTexts()) {
        SCOPED_TRACE(hostile.name);
        const TransferStatus transfer =
            Ended(hostile.text, L"failed at " + hostile.text, TransferStatus::State::Failed);
        const std::string line = StationLogLine(transfer, L"/media/" + hostile.text, "ab12");
        ASSERT_EQ(line.find('\n'), line.size() - 1);
        // Where char is signed, the bytes of a UTF-8 character beyond ASCII are negative; the test
        // for c >= 0 keeps them from being taken for control characters.
        for (const char c : line.substr(0, line.size() - 1)) {
            EXPECT_FALSE((c >= 0 && c < 0x20) || c == 0x7F) << int(c);
        }
        const std::optional<StationLogRecord> read =
            ReadStationLogLine(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(read.has_value()) << line;
        // The expected text is Kept() and not the raw text, since the log may not be able to hold
        // a hostile text exactly as it was given.
        EXPECT_EQ(read->unit, hostile.Kept());
        EXPECT_EQ(read->message, L"failed at " + hostile.Kept());
        EXPECT_EQ(read->file, L"/media/" + hostile.Kept());
    }
}
