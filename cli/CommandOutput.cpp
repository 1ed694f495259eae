#include "CommandOutput.h"

#include "../platform/text.h"

void Print(std::FILE* stream, const std::wstring& text) {
    const std::string bytes = NarrowForLocale(text);
    std::fprintf(stream, "%s\n", bytes.c_str());
}
