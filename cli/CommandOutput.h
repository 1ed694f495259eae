// Printing the loader's wide texts to a terminal or a pipe.
#pragma once

#include <cstdio>
#include <string>

// Prints `text` in the locale's encoding, followed by a line feed.
void Print(std::FILE* stream, const std::wstring& text);

// For --quiet: a stream that passes every line on to `stream` except the progress lines
// ("Line #: ..."). Close it with std::fclose, which flushes it; `stream` stays open.
std::FILE* OpenWithoutProgress(std::FILE* stream);
