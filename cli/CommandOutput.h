// Printing the loader's wide texts to a terminal or a pipe.
#pragma once

#include <cstdio>
#include <string>

// Prints `text`, followed by a line feed, as the terminal or the file shows it best
// (WriteTextLine).
void Print(std::FILE* stream, const std::wstring& text);
