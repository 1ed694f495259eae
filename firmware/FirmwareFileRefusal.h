// A chosen firmware file that the loader refuses, said the same way wherever it is
// chosen: in the window's "Open File" and on the terminal tool's command line.
#pragma once

#include <string>

// Why `path` cannot be a firmware file by what it names: "is a folder, not a file", or
// "is not a regular file" for a pipe, a socket or a device, whose reading could wait for
// ever. Empty for a regular file, and when what it names cannot be told: reading it then
// says what is wrong.
std::wstring NotAFileReason(const std::wstring& path);

// "FILE: WHAT; choose a firmware file (.hex or .bin)", with FILE as the user gave it.
std::wstring FirmwareFileRefusal(const std::wstring& file, const std::wstring& what);

// A file that the scan found cannot be sent whole, for `reason` (what the scan found):
// in the window, sentences that end by telling the user what to do; on the terminal,
// one line.
std::wstring UnsendableFileInWindow(const std::wstring& reason);
std::wstring UnsendableFileOnTerminal(const std::wstring& reason);
