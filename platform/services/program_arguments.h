// The command line of a program with windows, each side its own.
#pragma once

#include <string>
#include <vector>

// The program's name, then its arguments, as bytes that name files exactly (ArgumentText
// reads them): on Linux as they came, on Windows taken in Unicode as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);
