/*
 * Converts text between wide characters and the ANSI code page, sets the C locale, and formats
 * into bounded buffers.
 */
#include "../text.h"

#include <clocale>
#include <cstdarg>

std::wstring WidenAnsi(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    // This call only measures. With an explicit size no terminator is counted, so the string gets
    // exactly the converted length.
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), length);
    return text;
}

std::string NarrowForLocale(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

void UseUserLocale() {
    std::setlocale(LC_ALL, "");
}

int LayerSwprintfS(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) {
    if (buffer == nullptr || count == 0 || format == nullptr) {
        return -1;
    }
    va_list args;
    va_start(args, format);
    const int stored = _vsnwprintf_s(buffer, count, _TRUNCATE, format, args);
    va_end(args);
    // Truncation returns -1 but leaves terminated text, so its length is counted instead: "abcdef"
    // into 4 characters stores "abc" and returns 3.
    return stored >= 0 ? stored : static_cast<int>(std::wcslen(buffer));
}
