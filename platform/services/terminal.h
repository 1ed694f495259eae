// The terminal that a stream shows on, as a terminal tool asks about it.
#pragma once

#include <cstdio>

// Whether `stream` shows on a terminal (a console on Windows), not a pipe or a file.
bool IsTerminal(std::FILE* stream);

// The terminal's columns, or 80 when the stream's terminal does not tell.
int TerminalColumns(std::FILE* stream);
