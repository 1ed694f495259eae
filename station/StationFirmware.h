// The file that the station sends, read as every front end reads it before anything
// starts: scanned as `scan` does (its block copy written), with its digest for the
// records. It is read once: the station's transfers send a private copy of the bytes
// read, so that a file replaced or edited while the station runs changes nothing that
// a unit gets, and every record's digest names the bytes its unit got.
#pragma once

#include "../firmware/WholeFileScan.h"
#include "../platform/services/private_copy.h"

#include <memory>
#include <string>

struct StationFirmware {
    // The scan of the bytes read, said as that of the file; its problems end with the
    // copy's, when the bytes could not be kept. The station refuses the file while there
    // is any.
    WholeFileScan scan;
    std::string sha256; // lower-case hexadecimal; empty while there are problems
    // What each transfer sends: the bytes read, kept while any holder of it lives.
    std::shared_ptr<const PrivateCopy> copy;
    const std::wstring& SendPath() const { return copy->Path(); }
};

// Reads `file` (as given on the command line).
StationFirmware ReadStationFirmware(const std::string& file);
