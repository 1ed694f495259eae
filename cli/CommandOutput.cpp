#include "CommandOutput.h"

#include "../platform/services/console_output.h"
#include "../platform/services/escaped_text.h"

void Print(std::FILE* stream, const std::wstring& text) {
    // The loader's own messages may take several lines; whatever a line holds besides,
    // a file's name or a device's words among it, is shown and never acted on.
    WriteTextLine(stream, EscapeLines(text, L"\n"));
}
