// Printing the loader's wide texts to a terminal or a pipe.
#pragma once

#include <cstdio>
#include <string>

// Prints `text` in the locale's encoding, followed by a line feed.
void Print(std::FILE* stream, const std::wstring& text);
