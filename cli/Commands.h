// The subcommands of qvx-flash. Each prints its results to `out` and its messages to
// `err`, and returns the exit status: 0 done, 1 failed.
#pragma once

#include <cstdio>
#include <string>

// Finds the controller as "Scan for Controller" does and prints its port, whether it was
// found, and every serial port of a USB device; with `json`, as one JSON object.
int ListCommand(std::FILE* out, bool json = false);

// Scans FILE as choosing it in "Open File" does; false when it cannot be sent whole.
// With `json`, the results are one JSON object.
bool ScanCommand(const std::string& file, std::FILE* out, std::FILE* err, bool json = false);

// Scans FILE and sends it to the controller at `port` (discovery when empty), showing
// the progress line on `err` unless `showProgress` is false.
int SendCommand(const std::string& file, const std::string& port, std::FILE* out, std::FILE* err,
                bool showProgress = true);
