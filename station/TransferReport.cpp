/*
 * Writes a transfer's progress as short text lines and parses them back. The Report functions
 * print a word and a count, and ParseReportLine accepts exactly those forms. The words are spelled
 * out on both sides, so a change to one needs the same change to the other.
 */
#include "TransferReport.h"

#include <charconv>

namespace {

// A count as Line writes it: digits, no leading zero; a line that no transfer wrote is
// no fact, however it parses.
bool ParseCount(std::string_view text, std::uint32_t& count) {
    // `0` passes and `007` does not. from_chars refuses 4294967296 as too large for 32 bits, and
    // the end check refuses `12x`.
    if (text.empty() || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    return error == std::errc() && end == text.data() + text.size();
}

void Line(std::FILE* report, const char* word, std::uint32_t count) {
    std::fprintf(report, "%s %u\n", word, count);
    // Output to a pipe is buffered, so without the flush the lines would reach the reader late and
    // a working transfer could look silent.
    std::fflush(report);
}

} // namespace

const char* ResultName(TransferResult result) {
    switch (result) {
    case TransferResult::Complete:
        return "complete";
    case TransferResult::Stopped:
        return "stopped";
    case TransferResult::Failed:
        break;
    }
    return "failed";
}

void ReportTotal(std::FILE* report, std::uint32_t total) {
    Line(report, "total", total);
}

void ReportProgress(std::FILE* report, std::uint32_t sent) {
    Line(report, "progress", sent);
}

void ReportEnd(std::FILE* report, TransferResult result, std::uint32_t sent) {
    std::fprintf(report, "end %s %u\n", ResultName(result), sent);
    std::fflush(report);
}

// `end complete 1200` splits into the word, the result and the count. The kind is set last, once
// everything has parsed, so a caller must look at it first: a refused line may already carry a
// result or a count.
ReportLine ParseReportLine(std::string_view line) {
    ReportLine parsed;
    // Written in text mode on Windows, a line ends in CR LF.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) {
        return parsed;
    }
    const std::string_view word = line.substr(0, space);
    std::string_view rest = line.substr(space + 1);
    if (word == "end") {
        const std::size_t second = rest.find(' ');
        if (second == std::string_view::npos) {
            return parsed;
        }
        const std::string_view result = rest.substr(0, second);
        if (result == "complete") {
            parsed.result = TransferResult::Complete;
        } else if (result == "stopped") {
            parsed.result = TransferResult::Stopped;
        } else if (result != "failed") {
            return parsed;
        }
        rest = rest.substr(second + 1);
    } else if (word != "total" && word != "progress") {
        return parsed;
    }
    if (!ParseCount(rest, parsed.count)) {
        return parsed;
    }
    parsed.kind = word == "end"     ? ReportLine::Kind::End
                  : word == "total" ? ReportLine::Kind::Total
                                    : ReportLine::Kind::Progress;
    return parsed;
}
