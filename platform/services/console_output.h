// Lines of text on the standard streams of a terminal tool.
#pragma once

#include <cstdio>
#include <string_view>

// Writes `text` and a line feed to `stream`. A Windows console is given the text as
// wide text, so that every character shows; elsewhere (a pipe, a file, any Linux
// terminal) it is written as bytes: UTF-8 on Windows, the locale's encoding on Linux.
void WriteTextLine(std::FILE* stream, std::wstring_view text);

// Writes UTF-8 text (JSON) and a line feed to `stream`: its bytes as they are, except
// that a Windows console is given the characters that they encode.
void WriteUtf8Line(std::FILE* stream, std::string_view text);

// An output that discards whatever is written to it (close it with std::fclose).
std::FILE* OpenDiscardingOutput();
