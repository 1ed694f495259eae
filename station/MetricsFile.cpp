#include "MetricsFile.h"

#include "../platform/services/text.h"
#include "../platform/services/whole_file_writer.h"

namespace {

bool WriteWhole(const std::wstring& path, const std::string& text, std::string& problem) {
    // Remade at every change: a power loss may take the last one, never half of it.
    WholeFileWriter writer(path, false);
    writer.Write(text.data(), text.size());
    if (!writer.Failure().empty() || !writer.Commit()) {
        problem = NarrowForLocale(writer.Failure());
        return false;
    }
    return true;
}

} // namespace

bool MetricsFile::Open(const std::wstring& metricsPath, std::string& problem) {
    if (metricsPath.empty()) {
        return true;
    }
    // Asked now, so that a station never runs unseen by the site that expects it.
    WholeFileWriter probe(metricsPath);
    if (!probe.Failure().empty()) {
        problem = NarrowForLocale(probe.Failure());
        return false;
    }
    path = metricsPath;
    return true;
}

bool MetricsFile::Update(const std::string& text, Change change, Clock::time_point now,
                         std::string& problem) {
    wrote = false;
    const Clock::duration since = now - writtenAt;
    const bool waits = everWritten && (text == written              ? since < Heartbeat
                                       : change == Change::Progress ? since < ProgressInterval
                                       : change == Change::Counts   ? since < ChangeInterval
                                                                    : false);
    if (path.empty() || waits) {
        return true;
    }
    if (!WriteWhole(path, text, problem)) {
        return false;
    }
    written = text;
    writtenAt = now;
    everWritten = true;
    wrote = true;
    return true;
}
