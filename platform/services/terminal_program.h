// The start of a program that runs in a terminal, each side its own.
#pragma once

#include <string>
#include <vector>

// Readies the process (the user's locale, the device list, where the debugger lines go)
// and returns its command line: the program's name, then its arguments, as bytes that
// name files exactly.
std::vector<std::string> StartTerminalProgram(int argc, char** argv);
