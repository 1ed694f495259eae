// Whether a file named on the command line can be read, in the system's own words.
#pragma once

#include <optional>
#include <string>

// Why `argument` (a file name as given on the command line) names no file that can be
// looked at: "no such file" or "cannot be read (REASON)"; nothing when it can.
std::optional<std::wstring> FileLookupProblem(const std::string& argument);

// Why the file's first byte cannot be read, as the scan would read it: "cannot be read
// (REASON)", or "is empty: it holds no records" when it has none; nothing when it can.
std::optional<std::wstring> FirstByteProblem(const std::string& argument);
