#include "CommandOutput.h"

#include "../platform/text.h"

#include <cstring>
#include <string_view>

void Print(std::FILE* stream, const std::wstring& text) {
    const std::string bytes = NarrowForLocale(text);
    std::fprintf(stream, "%s\n", bytes.c_str());
}

namespace {

struct ProgressFilter {
    std::FILE* target;
    std::string line;

    // A line ends at a line feed, or at the carriage return with which a terminal's
    // progress line redraws itself.
    void EndLine() {
        const std::string_view text = line;
        const std::size_t start = text.find_first_not_of("\r\033[K");
        if (start == std::string_view::npos || text.substr(start).rfind("Line #: ", 0) != 0) {
            std::fwrite(line.data(), 1, line.size(), target);
            std::fflush(target);
        }
        line.clear();
    }
};

ssize_t FilterWrite(void* cookie, const char* bytes, std::size_t size) {
    auto* filter = static_cast<ProgressFilter*>(cookie);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r' && !filter->line.empty()) {
            filter->EndLine();
        }
        filter->line += bytes[i];
        if (bytes[i] == '\n') {
            filter->EndLine();
        }
    }
    return static_cast<ssize_t>(size);
}

int FilterClose(void* cookie) {
    auto* filter = static_cast<ProgressFilter*>(cookie);
    if (!filter->line.empty()) {
        filter->EndLine();
    }
    delete filter;
    return 0;
}

} // namespace

std::FILE* OpenWithoutProgress(std::FILE* stream) {
    auto* filter = new ProgressFilter{stream, {}};
    cookie_io_functions_t functions{};
    functions.write = FilterWrite;
    functions.close = FilterClose;
    std::FILE* filtered = ::fopencookie(filter, "w", functions);
    if (filtered == nullptr) {
        delete filter;
        return nullptr;
    }
    std::setvbuf(filtered, nullptr, _IOLBF, 0);
    return filtered;
}
