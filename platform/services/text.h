// Wide text helpers with the meanings the loader's formats were written for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length, terminator included, of the buffers that the loader formats its messages
// and debugger lines into: a longer text is cut there.
inline constexpr std::size_t MessageBufferLength = 255;

#if defined(_WIN32)
#include "../windows/win32_names/text_names.h"
#else
// Bounded formatting into a buffer of `count` wide characters, terminator included.
// In `format`, %s and %ls take wide text and %hs takes 8-bit text, as on Windows; %hs
// turns each byte into the character of that value, so no byte is lost and no text
// makes it fail. A result that does not fit is cut at count - 1 characters; nothing is
// written past the buffer. Returns the number of characters stored, or -1 for a bad
// argument or a conversion this function does not know.
int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);

// First occurrence of `ch` in the NUL-terminated `text`, or nullptr.
const wchar_t* StrChrW(const wchar_t* text, wchar_t ch);
#endif

// 8-bit text in the locale's encoding to wide text, losing nothing: a byte that does
// not decode is kept as the character U+DC00 plus its value (U+DC80..U+DCFF), which
// FileSystemName turns back into that byte and DisplayText shows as U+FFFD.
std::wstring WidenAnsi(std::string_view bytes);

// The bytes that name a file on disk, from its wide path: exactly the bytes that
// WidenAnsi was given, for any path that came from there. (std::filesystem's own
// conversion of wide text handles only ASCII on this platform.)
std::string FileSystemName(std::wstring_view path);

// Wide text as it is shown to the user: a byte kept by WidenAnsi shows as U+FFFD.
std::wstring DisplayText(std::wstring_view text);

// Wide text shown on a terminal or in a log, in the locale's encoding (as DisplayText
// shows it); a character the locale cannot encode becomes '?'.
std::string NarrowForLocale(std::wstring_view text);

// A command-line argument as wide text. Arguments reach the program as the locale's
// 8-bit text on Linux; on Windows the program takes its command line in Unicode and
// hands it on as UTF-8 (CommandLineUtf8).
std::wstring ArgumentText(std::string_view argument);
// A wide path as a command-line argument names it: what ArgumentText turns back into
// `path`, for a file chosen in a window and handed on as if it had been typed.
std::string ArgumentBytes(std::wstring_view path);

// Makes the process use the user's locale for 8-bit text (call once at start).
void UseUserLocale();
