// What qvx-station is asked on its command line: qvx-station [FILE] [--log PATH]
// [--count N] [--again] [--port PORT]... [--reboot-window SECONDS] [--metrics FILE]
// [--station-name NAME], the options of `qvx-flash station`, read by the same code.
#pragma once

#include "../station/StationOptions.h"

#include <string>
#include <vector>

struct StationCommandLine {
    StationOptions options;
    // False when the window is not to open: `message` (the help, or what was wrong and
    // how to ask for the help) is to be shown, and the program ends with `status`.
    bool start = true;
    std::wstring message;
    int status = 0;
};

// `arguments`: the program's name first (ProgramArguments).
StationCommandLine ReadStationCommandLine(const std::vector<std::string>& arguments);
