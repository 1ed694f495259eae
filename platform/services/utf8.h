// UTF-8 from wide text, one character at a time, for every wchar_t width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character at `at` in `text`, `at` then past it. Where wchar_t holds UTF-16 a
// surrogate pair makes one character; an unpaired surrogate is returned as it is.
char32_t NextCharacter(std::wstring_view text, std::size_t& at);

// Appends `c` in UTF-8 (a surrogate, too, as its own three bytes).
void AppendUtf8(std::string& out, char32_t c);
