// Fuzzes the line that a transfer writes for the station: the station reads a fact only
// from a line exactly as the transfer writes it (a Windows line end aside), and anything
// else, whatever its bytes, is no fact at all.
#include "../station/TransferReport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "report-fuzzer: rule broken: %s\n", rule);
        std::abort();
    }
}

// The line that the transfer writes for `report`, without its line feed.
std::string Written(const ReportLine& report) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&text, &size);
    switch (report.kind) {
    case ReportLine::Kind::Total:
        ReportTotal(stream, report.count);
        break;
    case ReportLine::Kind::Progress:
        ReportProgress(stream, report.count);
        break;
    case ReportLine::Kind::End:
        ReportEnd(stream, report.result, report.count);
        break;
    case ReportLine::Kind::Unknown:
        break;
    }
    std::fclose(stream);
    std::string line(text, size);
    std::free(text);
    if (!line.empty()) {
        line.pop_back();
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string line(reinterpret_cast<const char*>(bytes), size);
    const ReportLine parsed = ParseReportLine(line);
    if (parsed.kind == ReportLine::Kind::Unknown) {
        return 0;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    Check(Written(parsed) == line, "a fact only from a line as the transfer writes it");
    return 0;
}
