#include "CommandOutput.h"

#include "../platform/services/console_output.h"
#include "../platform/services/escaped_text.h"

void Print(std::FILE* stream, const std::wstring& text) {
    // The loader's own messages may take several lines; whatever a line holds besides,
    // a file's name or a device's words among it, is shown and never acted on.
    std::wstring shown;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find(L'\n', start)) != std::wstring::npos;
         start = feed + 1) {
        shown += EscapeControls(std::wstring_view(text).substr(start, feed - start)) + L"\n";
    }
    WriteTextLine(stream, shown + EscapeControls(std::wstring_view(text).substr(start)));
}
