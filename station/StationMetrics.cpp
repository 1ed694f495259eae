#include "StationMetrics.h"

#include "../platform/services/text.h"
#include "../platform/services/utf8.h"

#include <cstdio>

namespace {

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

// Milliseconds as seconds, to the millisecond, alike in every locale: 12.345.
std::string Seconds(std::int64_t milliseconds) {
    const char* sign = milliseconds < 0 ? "-" : "";
    const std::uint64_t magnitude =
        milliseconds < 0 ? 0 - static_cast<std::uint64_t>(milliseconds) : milliseconds;
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%03llu", sign,
                  static_cast<unsigned long long>(magnitude / 1000),
                  static_cast<unsigned long long>(magnitude % 1000));
    return text;
}

void Family(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// Every sample names its station first: several stations on one machine keep their files
// in the one folder its collector reads, and a series that two files held alike would be
// dropped from the second.
void Sample(std::string& out, const std::string& name, const std::string& station,
            const std::string& labels, const std::string& value) {
    out += name;
    out += '{';
    out += station;
    if (!labels.empty()) {
        out += ',';
        out += labels;
    }
    out += "} ";
    out += value;
    out += '\n';
}

constexpr std::array<const char*, 3> ResultNames = {"complete", "failed", "stopped"};

} // namespace

void DurationHistogram::Observe(std::chrono::milliseconds took) {
    const std::uint64_t milliseconds = took.count() > 0 ? took.count() : 0;
    for (std::size_t i = 0; i < Bounds.size(); ++i) {
        if (milliseconds <= Bounds[i] * std::uint64_t{1000}) {
            ++atOrUnder[i];
        }
    }
    ++count;
    sumMilliseconds += milliseconds;
}

void StationFigures::Ended(const TransferStatus& transfer) {
    const std::size_t result = transfer.state == TransferStatus::State::Complete ? 0
                               : transfer.state == TransferStatus::State::Failed ? 1
                                                                                 : 2;
    ++(result == 0 ? complete : result == 1 ? failed : stopped);
    // On the steady clock: a change of the wall clock during a transfer bends no span.
    durations[result].Observe(std::chrono::duration_cast<std::chrono::milliseconds>(
        transfer.endedSteady - transfer.startedSteady));
    if (!lastEnded || transfer.ended > *lastEnded) {
        lastEnded = transfer.ended;
    }
}

std::string LabelValue(const std::wstring& text) {
    const std::wstring shown = DisplayText(text);
    std::string out;
    for (std::size_t at = 0; at < shown.size();) {
        char32_t c = NextCharacter(shown, at);
        if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // an unpaired surrogate is no character in UTF-8
        }
        if (c == U'\\') {
            out += "\\\\";
        } else if (c == U'"') {
            out += "\\\"";
        } else if (c == U'\n') {
            out += "\\n";
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string MetricsText(const StationFigures& f) {
    std::string out;
    const std::string station = "station=\"" + LabelValue(f.station) + "\"";
    Family(out, "qvx_station_info", "gauge",
           "The station: its name, the program's version and the firmware it sends.");
    Sample(out, "qvx_station_info", station,
           "version=\"" + LabelValue(WidenAnsi(f.version)) + "\",firmware_file=\"" +
               LabelValue(f.firmwareFile) + "\",firmware_sha256=\"" +
               LabelValue(WidenAnsi(f.sha256.substr(0, 12))) + "\"",
           "1");

    Family(out, "qvx_station_running", "gauge",
           "1 while the station runs; 0 once it has stopped, its last figures kept.");
    Sample(out, "qvx_station_running", station, "", f.running ? "1" : "0");

    Family(out, "qvx_station_transfers_total", "counter", "Transfers ended, by result.");
    const std::array<std::uint64_t, 3> ended = {f.complete, f.failed, f.stopped};
    for (std::size_t r = 0; r < ResultNames.size(); ++r) {
        Sample(out, "qvx_station_transfers_total", station,
               std::string("result=\"") + ResultNames[r] + "\"", Number(ended[r]));
    }

    Family(out, "qvx_station_units_programming", "gauge", "Units being programmed now.");
    Sample(out, "qvx_station_units_programming", station, "", Number(std::uint64_t{f.programming}));
    Family(out, "qvx_station_units_waiting", "gauge",
           "Units plugged in that wait for their last transfer to end before they are "
           "programmed.");
    Sample(out, "qvx_station_units_waiting", station, "", Number(std::uint64_t{f.waiting}));
    Family(out, "qvx_station_units_to_set_aside", "gauge",
           "Units whose last three transfers or more failed one after another.");
    Sample(out, "qvx_station_units_to_set_aside", station, "",
           Number(std::uint64_t{f.unitsToSetAside}));

    Family(out, "qvx_station_records_sent_total", "counter",
           "Records sent to the units, by every transfer.");
    Sample(out, "qvx_station_records_sent_total", station, "", Number(f.recordsSent));

    Family(out, "qvx_station_log_writable", "gauge",
           "1 while every record of the log was written; 0 once one could not be (no new "
           "transfer starts).");
    Sample(out, "qvx_station_log_writable", station, "", f.logWritable ? "1" : "0");

    Family(out, "qvx_station_transfer_duration_seconds", "histogram",
           "How long transfers took, from start to end, by result.");
    for (std::size_t r = 0; r < ResultNames.size(); ++r) {
        const DurationHistogram& h = f.durations[r];
        const std::string result = std::string("result=\"") + ResultNames[r] + "\"";
        for (std::size_t b = 0; b < DurationHistogram::Bounds.size(); ++b) {
            Sample(out, "qvx_station_transfer_duration_seconds_bucket", station,
                   result + ",le=\"" + Number(std::uint64_t{DurationHistogram::Bounds[b]}) + "\"",
                   Number(h.atOrUnder[b]));
        }
        Sample(out, "qvx_station_transfer_duration_seconds_bucket", station,
               result + ",le=\"+Inf\"", Number(h.count));
        Sample(out, "qvx_station_transfer_duration_seconds_sum", station, result,
               Seconds(static_cast<std::int64_t>(h.sumMilliseconds)));
        Sample(out, "qvx_station_transfer_duration_seconds_count", station, result,
               Number(h.count));
    }

    Family(out, "qvx_station_last_transfer_end_timestamp_seconds", "gauge",
           "When the last transfer ended, in seconds since 1970 (UTC).");
    if (f.lastEnded) {
        using namespace std::chrono;
        Sample(out, "qvx_station_last_transfer_end_timestamp_seconds", station, "",
               Seconds(duration_cast<milliseconds>(f.lastEnded->time_since_epoch()).count()));
    }
    return out;
}
