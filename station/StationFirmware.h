// The file that the station sends, read as every front end reads it before anything
// starts: scanned as `scan` does (its block copy written), with its digest for the
// records.
#pragma once

#include "../firmware/WholeFileScan.h"

#include <string>

struct StationFirmware {
    // The scan; its problems end with the digest's, when the file could not be read
    // whole for it. The station refuses the file while there is any.
    WholeFileScan scan;
    std::string sha256; // lower-case hexadecimal; empty while there are problems
};

// Reads `file` (as given on the command line).
StationFirmware ReadStationFirmware(const std::string& file);
