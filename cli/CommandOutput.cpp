#include "CommandOutput.h"

#include "../platform/services/console_output.h"

void Print(std::FILE* stream, const std::wstring& text) {
    WriteTextLine(stream, text);
}
