// How a transfer run for the station tells it what happens: one line per fact on the
// transfer's standard output. The texts the user is shown go to its standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

enum class TransferResult { Complete, Failed, Stopped };

// "complete", "failed" or "stopped", as the station's log writes them.
const char* ResultName(TransferResult result);

// The record count of the scanned file.
void ReportTotal(std::FILE* report, std::uint32_t total);
// The count at a poll; also tells the station that the transfer is alive.
void ReportProgress(std::FILE* report, std::uint32_t sent);
void ReportEnd(std::FILE* report, TransferResult result, std::uint32_t sent);

struct ReportLine {
    enum class Kind { Total, Progress, End, Unknown } kind = Kind::Unknown;
    std::uint32_t count = 0;
    TransferResult result = TransferResult::Failed;
};

// One line as written above, without its line feed.
ReportLine ParseReportLine(std::string_view line);
