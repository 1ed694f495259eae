/*
 * Writes lines to a stdio stream; wide text is narrowed for the locale, then takes the byte path.
 */
#include "../console_output.h"

#include "../text.h"

void WriteTextLine(std::FILE* stream, std::wstring_view text) {
    WriteUtf8Line(stream, NarrowForLocale(text));
}

void WriteUtf8Line(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

std::FILE* OpenDiscardingOutput() {
    return std::fopen("/dev/null", "w");
}
