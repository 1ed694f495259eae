// The program's command line on Windows, taken in Unicode (the 8-bit arguments that
// main receives hold only what the ANSI code page can spell).
#pragma once

#include <string>
#include <vector>

// The arguments of the command line, the program's name first, each as UTF-8.
std::vector<std::string> CommandLineUtf8();
