// Printing the loader's wide texts to a terminal or a pipe.
#pragma once

#include <cstdio>
#include <string>

// Prints `text`, followed by a line feed, as the terminal or the file shows it best
// (WriteTextLine). Its line feeds end lines; every other control character in it is
// shown escaped (EscapeLines).
void Print(std::FILE* stream, const std::wstring& text);
