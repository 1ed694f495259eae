#include "MetricsFile.h"

#include "../platform/services/text.h"
#include "../platform/services/whole_file_writer.h"

namespace {

bool WriteWhole(const std::wstring& path, const std::string& text, std::string& problem) {
    WholeFileWriter writer(path);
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

bool MetricsFile::Update(const std::string& text, Clock::time_point now, std::string& problem) {
    if (path.empty() || (everWritten && text == written && now - writtenAt < Heartbeat)) {
        return true;
    }
    if (!WriteWhole(path, text, problem)) {
        return false;
    }
    written = text;
    writtenAt = now;
    everWritten = true;
    return true;
}
