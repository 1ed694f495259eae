#include "../console_output.h"

#include "../text.h"

#include <io.h>

namespace {

// The console behind `stream`, or nullptr when it goes to a pipe or a file.
HANDLE ConsoleOf(std::FILE* stream) {
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle == -1) {
        return nullptr;
    }
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != FALSE
               ? reinterpret_cast<HANDLE>(handle)
               : nullptr;
}

void WriteLine(std::FILE* stream, std::wstring_view text, std::string_view utf8) {
    if (const HANDLE console = ConsoleOf(stream); console != nullptr) {
        // What the stream holds goes first, so that the lines keep their order.
        std::fflush(stream);
        const std::wstring line = std::wstring(text) + L"\n";
        DWORD written = 0;
        WriteConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fputc('\n', stream);
}

} // namespace

void WriteTextLine(std::FILE* stream, std::wstring_view text) {
    const std::wstring shown = DisplayText(text);
    WriteLine(stream, shown, Utf8Text(shown));
}

void WriteUtf8Line(std::FILE* stream, std::string_view text) {
    WriteLine(stream, WidenUtf8(text), text);
}

std::FILE* OpenDiscardingOutput() {
    return std::fopen("NUL", "w");
}
