// The subcommands of qvx-flash. Each prints its results to `out` and its messages to
// `err`, and returns the exit status: 0 done, 1 failed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Finds the controller as "Scan for Controller" does and prints its port, whether it was
// found, and every serial port of a USB device; with `json`, as one JSON object.
int ListCommand(std::FILE* out, bool json = false);

// Scans FILE as choosing it in "Open File" does; false when it cannot be sent whole.
// With `json`, the results are one JSON object. Without `blockCopy`, a line file's block
// copy is not written.
bool ScanCommand(const std::string& file, std::FILE* out, std::FILE* err, bool json = false,
                 bool blockCopy = true);

struct WholeFileScan;
// What `scan` prints of a scan: its results on `out`, what keeps the file from being
// sent whole on `err`.
void PrintScan(const WholeFileScan& scan, std::FILE* out, std::FILE* err);
// Each line as a message of qvx-flash on `err`.
void TellProblems(const std::vector<std::wstring>& problems, std::FILE* err);

// Scans FILE and sends it to the controller at `port` (discovery when empty), showing
// the progress line on `err` unless `showProgress` is false. With `report`, for the
// station: no block copy; what happens goes to `report` as the station reads it, and
// FILE, the station's own copy, is named `shownAs` when a stall is told.
int SendCommand(const std::string& file, const std::string& port, std::FILE* out, std::FILE* err,
                bool showProgress = true, std::FILE* report = nullptr,
                const std::wstring& shownAs = {});

struct StationOptions;
namespace CLI {
class App;
}
// The station's subcommand and its options, read into `options`.
CLI::App* AddStationSubcommand(CLI::App& app, StationOptions& options);

// Programs every controller as it is plugged in, or every port of a fixture, several
// at once, each transfer as `send` does it; prints a summary. 0 when every transfer
// completed, 1 when any failed, 128 plus the signal that stopped it.
int StationCommand(const StationOptions& options, std::FILE* out, std::FILE* err);

// The station starts its transfers with this program instead of the running one.
void SetStationProgramForTesting(std::string program);
