// Whether a firmware file named on the command line can be scanned and sent at all.
#pragma once

#include <string>

// Checks that `file` (the bytes given on the command line) names a regular file that
// can be read and holds at least one byte. Returns what is wrong, as a line to print
// after "qvx-flash: " (it names the file and says what to do), or an empty text.
std::wstring FirmwareFileProblem(const std::string& file);
