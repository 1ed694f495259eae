// How wide the terminal is that a stream shows on.
#pragma once

#include <cstdio>

// The terminal's columns, or 80 when the stream's terminal does not tell.
int TerminalColumns(std::FILE* stream);
