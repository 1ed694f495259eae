#include "StationFirmware.h"

#include "../firmware/FirmwareFileRefusal.h"
#include "../platform/services/sha256.h"
#include "../platform/services/text.h"

#include <optional>

StationFirmware ReadStationFirmware(const std::string& file) {
    StationFirmware firmware;
    firmware.scan = ScanWholeFile(file, true);
    if (!firmware.scan.problems.empty()) {
        return firmware;
    }
    if (const std::optional<std::string> sha256 = Sha256OfFile(firmware.scan.path)) {
        firmware.sha256 = *sha256;
    } else {
        firmware.scan.problems.push_back(
            UnsendableFileOnTerminal(ArgumentText(file) + L": cannot be read"));
    }
    return firmware;
}
