// Wide text helpers with the meanings the loader's formats were written for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include "win32/text_names.h"
#else
// Bounded formatting into a buffer of `count` wide characters, terminator included.
// In `format`, %s and %ls take wide text and %hs takes 8-bit text, as on Windows.
// A result that does not fit is cut at count - 1 characters; nothing is written past
// the buffer. Returns the number of characters stored, or -1 for a bad argument.
int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);

// First occurrence of `ch` in the NUL-terminated `text`, or nullptr.
const wchar_t* StrChrW(const wchar_t* text, wchar_t ch);
#endif

// 8-bit text in the locale's encoding to wide text; a byte that does not decode
// becomes U+FFFD, so no input is ever lost silently into a shorter string.
std::wstring WidenAnsi(std::string_view bytes);

// Wide text to the locale's encoding, for file names and terminal output; a
// character the locale cannot encode becomes '?'.
std::string NarrowForLocale(std::wstring_view text);

#if defined(_WIN32)
// The wide path itself: the system opens files by their wide names.
inline std::filesystem::path FileSystemName(std::wstring_view path) {
    return std::filesystem::path(path);
}
#else
// The bytes that name a file on disk, from its wide path. (std::filesystem's own
// conversion of wide text handles only ASCII on this platform.)
inline std::string FileSystemName(std::wstring_view path) {
    return NarrowForLocale(path);
}
#endif

// Makes the process use the user's locale for 8-bit text (call once at start).
void UseUserLocale();
