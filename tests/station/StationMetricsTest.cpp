// The station's figures as the exposition text a collector reads, the operator's words
// for each way a transfer fails, and the file that keeps the figures, replaced whole.
#include "../../station/StationMetrics.h"
#include "../../platform/services/text.h"
#include "../../programming/TransferMonitor.h"
#include "../../station/MetricsFile.h"
#include "../../station/OperatorAdvice.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using SystemClock = std::chrono::system_clock;
using SteadyClock = std::chrono::steady_clock;

// 2026-12-18T10:00:00Z.
const SystemClock::time_point TenOClock{std::chrono::seconds(1797588000)};

// Builds a transfer that has ended, for a test to record with StationFigures::Ended. In
// f.Ended(Ended(...)) the inner call is this function and the outer one the method. The length is
// carried by the two steady times, and endedAt goes only into the wall clock times.
TransferStatus Ended(TransferStatus::State state, std::chrono::milliseconds took,
                     SystemClock::time_point endedAt) {
    TransferStatus t;
    t.state = state;
    // An hour past the steady clock's epoch, so that the start is not the value a default-made
    // time point has.
    t.startedSteady = SteadyClock::time_point{} + 1h;
    t.endedSteady = t.startedSteady + took;
    // The expected time stamp of the last end comes from this field, while the durations come from
    // the steady pair above. With the start an hour after the end, a span taken from the wall
    // clock would be about minus one hour and would spoil the sums and the buckets.
    t.ended = endedAt;
    // The wall clock was set back during the transfer: the span is the steady clock's.
    t.started = endedAt + 1h;
    return t;
}

} // namespace

// Compares the whole text byte for byte, so the order of the families, the order of the labels,
// the number of decimals and the HELP wording are all fixed here. Any change to them in
// MetricsText has to be made in the expected text too.
TEST(StationMetrics, TheFileTextForAKnownSequenceOfTransfers) {
    StationFigures f;
    f.station = L"Linie 3";
    f.version = "2.1";
    f.firmwareFile = L"MAIN.HEX";
    // All 64 digits are given, but the info line is expected to carry the first 12 only:
    // 0123456789ab.
    f.sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // The buckets are cumulative. 12.345 s is over 10 and under 20, so the buckets up to le="10"
    // stay 0, and those from le="20" to le="+Inf" are 1. The sum is told in seconds with three
    // decimals: 12.345.
    f.Ended(Ended(TransferStatus::State::Complete, 12345ms, TenOClock + 250ms));
    // 0.8 s is under the lowest bound, so all the failed buckets are 1, and the sum keeps its
    // trailing zeros: 0.800. This end, five seconds past ten, is the latest of the three.
    f.Ended(Ended(TransferStatus::State::Failed, 800ms, TenOClock + 5s));
    // Ends later than the failed one was recorded, but earlier on the clock.
    f.Ended(Ended(TransferStatus::State::Stopped, 65s, TenOClock + 2s));
    // These four are set by hand: they are plain figures, independent of the three ends recorded
    // above. Each has a value that differs from what an untouched figure would show.
    f.programming = 2;
    f.waiting = 1;
    f.recordsSent = 1234;
    f.unitsToSetAside = 1;
    const std::string expected =
        R"(# HELP qvx_station_info The station: its name, the program's version and the firmware it sends.
# TYPE qvx_station_info gauge
qvx_station_info{station="Linie 3",version="2.1",firmware_file="MAIN.HEX",firmware_sha256="0123456789ab"} 1
# HELP qvx_station_running 1 while the station runs; 0 once it has stopped, its last figures kept.
# TYPE qvx_station_running gauge
qvx_station_running{station="Linie 3"} 1
# HELP qvx_station_transfers_total Transfers ended, by result.
# TYPE qvx_station_transfers_total counter
qvx_station_transfers_total{station="Linie 3",result="complete"} 1
qvx_station_transfers_total{station="Linie 3",result="failed"} 1
qvx_station_transfers_total{station="Linie 3",result="stopped"} 1
# HELP qvx_station_units_programming Units being programmed now.
# TYPE qvx_station_units_programming gauge
qvx_station_units_programming{station="Linie 3"} 2
# HELP qvx_station_units_waiting Units plugged in that wait for their last transfer to end before they are programmed.
# TYPE qvx_station_units_waiting gauge
qvx_station_units_waiting{station="Linie 3"} 1
# HELP qvx_station_units_to_set_aside Units whose last three transfers or more failed one after another.
# TYPE qvx_station_units_to_set_aside gauge
qvx_station_units_to_set_aside{station="Linie 3"} 1
# HELP qvx_station_records_sent_total Records sent to the units, by every transfer.
# TYPE qvx_station_records_sent_total counter
qvx_station_records_sent_total{station="Linie 3"} 1234
# HELP qvx_station_log_writable 1 while every record of the log was written; 0 once one could not be (no new transfer starts).
# TYPE qvx_station_log_writable gauge
qvx_station_log_writable{station="Linie 3"} 1
# HELP qvx_station_transfer_duration_seconds How long transfers took, from start to end, by result.
# TYPE qvx_station_transfer_duration_seconds histogram
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="1"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="2"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="5"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="10"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="20"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="30"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="60"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="120"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="180"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="300"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="450"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="600"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="complete",le="+Inf"} 1
qvx_station_transfer_duration_seconds_sum{station="Linie 3",result="complete"} 12.345
qvx_station_transfer_duration_seconds_count{station="Linie 3",result="complete"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="1"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="2"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="5"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="10"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="20"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="30"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="60"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="120"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="180"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="300"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="450"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="600"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="failed",le="+Inf"} 1
qvx_station_transfer_duration_seconds_sum{station="Linie 3",result="failed"} 0.800
qvx_station_transfer_duration_seconds_count{station="Linie 3",result="failed"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="1"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="2"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="5"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="10"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="20"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="30"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="60"} 0
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="120"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="180"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="300"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="450"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="600"} 1
qvx_station_transfer_duration_seconds_bucket{station="Linie 3",result="stopped",le="+Inf"} 1
qvx_station_transfer_duration_seconds_sum{station="Linie 3",result="stopped"} 65.000
qvx_station_transfer_duration_seconds_count{station="Linie 3",result="stopped"} 1
# HELP qvx_station_last_transfer_end_timestamp_seconds When the last transfer ended, in seconds since 1970 (UTC).
# TYPE qvx_station_last_transfer_end_timestamp_seconds gauge
qvx_station_last_transfer_end_timestamp_seconds{station="Linie 3"} 1797588005.000
)";
    // The stopped transfer took 65 s, so it is first counted at le="120". It was recorded last but
    // ended at second 2, so the last end must stay the failed one's: 1797588000 + 5 =
    // 1797588005.000. The newest end on the clock counts, not the newest call.
    EXPECT_EQ(MetricsText(f), expected);

    // Stopped: the same figures, marked so.
    f.running = false;
    f.logWritable = false;
    const std::string stopped = MetricsText(f);
    // The leading line feed ties the match to the start of a sample line, so a HELP or TYPE line
    // that names the same family cannot match. The trailing one makes the value exactly 0.
    EXPECT_NE(stopped.find("\nqvx_station_running{station=\"Linie 3\"} 0\n"), std::string::npos);
    EXPECT_NE(stopped.find("\nqvx_station_log_writable{station=\"Linie 3\"} 0\n"),
              std::string::npos);
}

TEST(StationMetrics, BeforeAnyTransferHasEndedTheLastEndHasNoSampleAndTheTextEndsWithALineFeed) {
    StationFigures f;
    // A transfer is recorded and the figures are then replaced by fresh ones. The end must vanish
    // with them, which shows that the last end is kept in the object and not in anything shared
    // between objects.
    f.Ended(Ended(TransferStatus::State::Complete, 1000ms, TenOClock));
    f = StationFigures{};
    const std::string text = MetricsText(f);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // The last family still has its HELP and TYPE lines, but no sample follows. A sample of 0
    // would tell a collector that a transfer ended in 1970.
    EXPECT_TRUE(text.ends_with("# TYPE qvx_station_last_transfer_end_timestamp_seconds gauge\n"));
    // Every family is named by its HELP and its TYPE, each once.
    std::size_t helps = 0;
    std::size_t types = 0;
    // The assignment in the condition moves to the next match, and ++at steps past its first
    // character so that the same match is not found again. The pattern begins with a line feed, so
    // the HELP line that opens the text is not counted: 9 are found for 10 families.
    for (std::size_t at = 0; (at = text.find("\n# HELP ", at)) != std::string::npos; ++at) {
        ++helps;
    }
    for (std::size_t at = 0; (at = text.find("\n# TYPE ", at)) != std::string::npos; ++at) {
        ++types;
    }
    EXPECT_EQ(helps + 1, 10u); // the first is at the start
    // Needs no extra one: a TYPE line comes after its HELP line, so even the first has a line feed
    // before it.
    EXPECT_EQ(types, 10u);
}

// Bounds are inclusive and compared in milliseconds. 1000 ms belongs to the bucket of 1 s, while
// 1001 ms is first counted in that of 2 s. A comparison in whole seconds would put both in the
// first.
TEST(StationMetrics, ABucketHoldsWhatTookExactlyItsBound) {
    DurationHistogram h;
    h.Observe(1000ms);
    h.Observe(1001ms);
    h.Observe(600000ms);
    h.Observe(600001ms);
    EXPECT_EQ(h.atOrUnder[0], 1u);                                    // le 1
    EXPECT_EQ(h.atOrUnder[1], 2u);                                    // le 2
    // The last bound holds 1000, 1001 and 600000 ms, but not 600001 ms. That one shows up in the
    // count alone, so the count of 4 is what the le="+Inf" bucket must tell.
    EXPECT_EQ(h.atOrUnder[DurationHistogram::Bounds.size() - 1], 3u); // le 600
    EXPECT_EQ(h.count, 4u);
    // 1000 + 1001 + 600000 + 600001. The sum is kept as whole milliseconds, so adding many
    // durations loses nothing to rounding.
    EXPECT_EQ(h.sumMilliseconds, 1202002u);
}

// Backslash, double quote and line feed are escaped, since a bare one would end the label or the
// line early. Other characters, a tab included, pass through as UTF-8, and a byte that could not
// be decoded arrives as U+FFFD.
TEST(StationMetrics, LabelValuesAreEscapedWhateverANameHolds) {
    struct Case {
        std::wstring name;
        std::string label;
    };
    // The first accented literal is split before its d because a \x escape takes in all the
    // hexadecimal digits that follow it, and d is one.
    for (const Case& c : {
             Case{L"line-3", "line-3"},
             Case{L"Linie \"S\u00fcd\"", "Linie \\\"S\xc3\xbc"
                                         "d\\\""},
             Case{L"C:\\users\\M\u00fcller", "C:\\\\users\\\\M\xc3\xbcller"},
             Case{L"two\nlines", "two\\nlines"},
             Case{L"\u5f20\u4f1f \U0001F680", "\xe5\xbc\xa0\xe4\xbc\x9f \xf0\x9f\x9a\x80"},
             Case{L"tab\there", "tab\there"},
             // A byte that was not in the locale's encoding.
             Case{WidenAnsi("A\xff"), "A\xef\xbf\xbd"},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(LabelValue(c.name), c.label);
        StationFigures f;
        f.station = c.name;
        f.firmwareFile = c.name;
        f.version = "2.1";
        f.sha256 = "abc";
        const std::string text = MetricsText(f);
        // Checks the escaping in its place as well as in LabelValue alone: the station and the
        // firmware file both go through it. The digest of three characters is shorter than the 12
        // that are shown, and comes out whole.
        EXPECT_NE(text.find("\nqvx_station_info{station=\"" + c.label +
                            "\",version=\"2.1\",firmware_file=\"" + c.label +
                            "\",firmware_sha256=\"abc\"} 1\n"),
                  std::string::npos)
            << text;
    }
}

TEST(OperatorAdvice, EachWayATransferFailsHasItsLineInTheOperatorsWords) {
    // The closing line of a failed transfer. It ends each message below and says nothing of the
    // cause: alone it must give Unknown.
    const std::wstring outcome = OutcomeText(TransferOutcome::Failed);
    struct Case {
        std::wstring message;
        FailureCause cause;
        std::wstring advice;
    };
    const std::wstring plugIn = L"Unplugged while programming: plug the unit in again";
    const std::wstring cable =
        L"The unit stopped taking data: check its cable, then plug it in again";
    // The cause is read from the message's text, and an error number by itself does not settle it.
    // "Error: 5" while sending means the unit was unplugged, but "Error: 5" while reading the
    // firmware file means that the file is unreadable. The context lines in each message therefore
    // matter as much as the number.
    for (const Case& c : {
             Case{L"Error: 5\nTrying to send file to USB device on: pts/1\n" + outcome,
                  FailureCause::Unplugged, plugIn},
             Case{StallMessage(12, L"C:\\users\\M\u00fcller\\MAIN.HEX") + L"\n" + outcome,
                  FailureCause::StoppedTakingData, cable},
             Case{L"Error: 0\nRead/Write length mis-match: 0 != 44\n" + outcome,
                  FailureCause::StoppedTakingData, cable},
             Case{L"Could not open port\nError: 2\nNo such port: /dev/ttyACM9\n" + outcome,
                  FailureCause::PortWouldNotOpen,
                  L"The unit's port would not open: unplug the unit and plug it in again"},
             Case{L"Could not get COMM state\nError: 25\n" + outcome, FailureCause::PortSettings,
                  L"The unit's port would not take its settings: unplug the unit and plug it in "
                  L"again"},
             Case{L"Could not set COMM state\nError: 22\n" + outcome, FailureCause::PortSettings,
                  L"The unit's port would not take its settings: unplug the unit and plug it in "
                  L"again"},
             Case{L"qvx-flash: /dev/ttyACM0 is no longer unit QVX-1 at USB port 1-2: that unit "
                  L"went away, and another device has the port now. Nothing was sent; plug the "
                  L"unit in again.\n" +
                      outcome,
                  FailureCause::GoneBeforeStart,
                  L"Unplugged before programming began: plug the unit in again"},
             Case{L"Error: 5 (Input/output error)\nTrying to read the firmware file: fw.hex\n" +
                      outcome,
                  FailureCause::FirmwareUnreadable,
                  L"The firmware file could not be read: call the line engineer"},
             Case{L"qvx-flash: the transfer could not be started: No such file or directory\n" +
                      outcome,
                  FailureCause::NotStarted,
                  L"The station could not start programming: call the line engineer"},
             Case{L"qvx-flash: the transfer stopped answering for 15 s and was ended\n" + outcome,
                  FailureCause::Hung,
                  L"Programming hung and was ended: unplug the unit and plug it in again"},
             Case{L"qvx-flash: the transfer ended unexpectedly (exit status 139)\n" + outcome,
                  FailureCause::EndedUnexpectedly,
                  L"Programming ended unexpectedly: unplug the unit and plug it in again"},
             Case{L"Exception 0\non Line: 3 from file: fw.hex.\n" + outcome, FailureCause::Unknown,
                  L"Programming failed: unplug the unit and plug it in again"},
             Case{outcome, FailureCause::Unknown,
                  L"Programming failed: unplug the unit and plug it in again"},
             // The first cause told is the cause: a time-out follows the failed write.
             Case{L"Error: 5\nTrying to send file to USB device on: pts/1\n" +
                      StallMessage(3, L"fw.hex") + L"\n" + outcome,
                  FailureCause::Unplugged, plugIn},
         }) {
        SCOPED_TRACE(NarrowForLocale(c.message));
        EXPECT_EQ(CauseOf(c.message), c.cause);
        TransferStatus failed;
        failed.state = TransferStatus::State::Failed;
        failed.message = c.message;
        // The second argument is the number of failures in a row. At 1 and 2 the cause alone
        // decides the advice; from 3 on the count takes over, save for the station's own faults.
        EXPECT_EQ(OperatorAdvice(failed, 1), c.advice);
        EXPECT_EQ(OperatorAdvice(failed, 2), c.advice);
        // A unit that failed three times in a row is set aside, unless the station's own
        // fault would fail any unit.
        const bool stations =
            c.cause == FailureCause::FirmwareUnreadable || c.cause == FailureCause::NotStarted;
        EXPECT_EQ(OperatorAdvice(failed, 3),
                  stations ? c.advice : L"Failed 3 times in a row: set this unit aside");
        // A fourth failure shows that the rule is three or more, not exactly three, and that the
        // text tells the actual count.
        EXPECT_EQ(OperatorAdvice(failed, 4),
                  stations ? c.advice : L"Failed 4 times in a row: set this unit aside");
    }
}

TEST(OperatorAdvice, OnlyATransferThatDidNotCompleteIsAdvisedOn) {
    TransferStatus t;
    // The message stays the same through all the states below, and names a cause that would earn
    // advice if the transfer had failed. What changes the answer is therefore the state alone.
    t.message = L"Error: 5\nTrying to send file to USB device on: pts/1";
    for (const auto state : {TransferStatus::State::Programming, TransferStatus::State::Complete,
                             TransferStatus::State::AlreadyDone}) {
        t.state = state;
        // Three failures in a row are passed as well, so neither the message nor the count brings
        // advice on a transfer that is running or done.
        EXPECT_EQ(OperatorAdvice(t, 3), L"");
    }
    t.state = TransferStatus::State::Stopped;
    // A stopped transfer gets one fixed line. The cause in its message, here an unplugged unit, is
    // not looked at.
    EXPECT_EQ(OperatorAdvice(t, 0), L"Stopped before the end: this unit must be programmed again");
}

TEST(MetricsFile, AReaderInALoopNeverSeesAPartialFile) {
    TempDir dir;
    // Names with characters beyond ASCII, as a site's folders have them.
    fs::create_directories(dir.path() / "M\xc3\xbcller \xe5\xbc\xa0\xe4\xbc\x9f");
    const fs::path target = dir.path() / "M\xc3\xbcller \xe5\xbc\xa0\xe4\xbc\x9f" / "qvx.prom";
    MetricsFile file;
    std::string problem;
    ASSERT_TRUE(file.Open(WidenAnsi(target.string()), problem)) << problem;
    EXPECT_FALSE(fs::exists(target)); // nothing written until the first figures
    // Two versions of different lengths, large enough that a torn write would show.
    const std::string a(200000, 'a');
    const std::string b = std::string(150000, 'b') + "\n";
    auto now = MetricsFile::Clock::now();
    // Puts a whole file in place before the reader starts, so that its first read has a complete
    // version to find.
    ASSERT_TRUE(file.Update(a, MetricsFile::Change::Settled, now, problem)) << problem;

    std::atomic<bool> writing = true;
    std::atomic<int> reads = 0;
    std::atomic<int> torn = 0;
    // Reads the target over and over while the main thread replaces it. Whatever is neither
    // version in full, such as a beginning of one or a mix of both, counts as torn.
    std::thread reader([&] {
        while (writing.load()) {
            const std::string seen = ReadBytes(target);
            torn += seen != a && seen != b ? 1 : 0;
            // Counted after the comparison, so the loop below, which waits for 100 reads, waits
            // for 100 finished checks.
            ++reads;
        }
    });
    // Goes on until there have been both 400 writes and 100 reads, so a reader that gets little
    // processor time still overlaps with enough writes. The first round writes b because a is
    // already there: the text differs from the last one each time, and Settled lets it out
    // although the time moves by only 1 ms.
    for (int i = 0; i < 400 || reads.load() < 100; ++i) {
        now += 1ms;
        ASSERT_TRUE(file.Update(i % 2 == 0 ? b : a, MetricsFile::Change::Settled, now, problem))
            << problem;
    }
    // Must come before the join: the reader leaves its loop only when it sees this flag cleared.
    writing = false;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(reads.load(), 100);
    // No temporary is left beside it.
    EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"qvx.prom"});
}

TEST(MetricsFile, EachChangeIsWrittenAsSoonAsItsKindAllowsAndTheSameFiguresAtTheHeartbeat) {
    TempDir dir;
    const fs::path target = dir.path() / "qvx.prom";
    MetricsFile file;
    std::string problem;
    ASSERT_TRUE(file.Open(WidenAnsi(target.string()), problem));
    const auto start = MetricsFile::Clock::now();
    using Change = MetricsFile::Change;
    using std::chrono::milliseconds;
    const milliseconds heartbeat = MetricsFile::Heartbeat;
    const milliseconds progress = MetricsFile::ProgressInterval;
    const milliseconds change = MetricsFile::ChangeInterval;
    // One call of Update: the time is an offset from the start, handed in rather than waited for,
    // so the test covers whole intervals without sleeping.
    struct Step {
        std::string text;
        Change kind;
        milliseconds at;
        bool writes;
    };
    // The steps share one MetricsFile and depend on their order: intervals run from the last
    // write, not from the last call. "three 7" comes a change interval after the write of "three
    // 6" and is still held back, since its kind has to wait for the longer progress interval.
    // "four 7" is written 1 ms after that same write because Settled waits for none.
    for (const Step& step : {
             // The first figures: at once, whatever they are.
             Step{"one\n", Change::Counts, 0ms, true},
             // The same figures: not written again until the heartbeat.
             Step{"one\n", Change::Settled, heartbeat - 1ms, false},
             Step{"one\n", Change::Counts, heartbeat, true},
             // Settled (the last end, the stop): at once.
             Step{"two\n", Change::Settled, heartbeat, true},
             // Other counts while transfers run: a change interval after the last write.
             Step{"three\n", Change::Counts, heartbeat + change - 1ms, false},
             Step{"three\n", Change::Counts, heartbeat + change, true},
             // Progress alone: a progress interval after the last write, not before.
             Step{"three 5\n", Change::Progress, heartbeat + change + progress - 1ms, false},
             Step{"three 6\n", Change::Progress, heartbeat + change + progress, true},
             Step{"three 7\n", Change::Progress, heartbeat + change + progress + change, false},
             Step{"four 7\n", Change::Settled, heartbeat + change + progress + 1ms, true},
         }) {
        SCOPED_TRACE(step.text + " at " + std::to_string(step.at.count()));
        fs::remove(target); // so that a write shows
        // True means that nothing went wrong, also when the figures were held back; Wrote tells
        // whether this call wrote. With the target just removed, a held step must leave it
        // missing: the choice rests on the text and the time of the last write, not on what is on
        // disk.
        ASSERT_TRUE(file.Update(step.text, step.kind, start + step.at, problem));
        EXPECT_EQ(file.Wrote(), step.writes);
        EXPECT_EQ(fs::exists(target), step.writes);
        if (step.writes) {
            EXPECT_EQ(ReadBytes(target), step.text);
        }
    }
}

TEST(MetricsFile, AFileThatCannotBeWrittenIsRefusedAtOnceAndALaterFailureIsToldAndRetried) {
    TempDir dir;
    MetricsFile refused;
    std::string problem;
    // Open itself finds out that the folder is missing, so a wrong path is told at the start and
    // not at the first figures. The problem names the path.
    EXPECT_FALSE(
        refused.Open(WidenAnsi((dir.path() / "no folder" / "qvx.prom").string()), problem));
    EXPECT_NE(problem.find("no folder/qvx.prom"), std::string::npos) << problem;

    // A folder taken away while the station runs, then back.
    const fs::path folder = dir.path() / "textfile";
    fs::create_directories(folder);
    MetricsFile file;
    ASSERT_TRUE(file.Open(WidenAnsi((folder / "qvx.prom").string()), problem));
    const auto now = MetricsFile::Clock::now();
    // Removed after Open has succeeded, so the failure can come only from the write in Update.
    fs::remove_all(folder);
    // Emptied so that the text checked next comes from this Update and is not left over from the
    // refused Open, which named the same file.
    problem.clear();
    EXPECT_FALSE(file.Update("one\n", MetricsFile::Change::Counts, now, problem));
    EXPECT_NE(problem.find("qvx.prom"), std::string::npos) << problem;
    fs::create_directories(folder);
    problem.clear();
    // The same text at the same moment as the failed call. It is written because a failed write
    // does not count as the last one; if it did, these figures would be taken as already told and
    // held back until the heartbeat.
    EXPECT_TRUE(file.Update("one\n", MetricsFile::Change::Counts, now, problem)) << problem;
    EXPECT_EQ(ReadBytes(folder / "qvx.prom"), "one\n");
}
