// The station's options, as every front end takes them on its command line: the
// terminal's `qvx-flash station` and the production line's window read the same words
// and refuse the same mistakes in the same terms.
#pragma once

#include "Station.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StationOptions {
    std::string file;
    std::vector<std::string> ports; // a fixed fixture; empty: watch the USB device list
    bool again = false;             // program a unit plugged in again
    std::uint32_t count = 0;        // end after this many transfers; 0 never
    std::string logPath;            // empty: no log
    std::string metricsPath;        // empty: no figures for Prometheus
    std::string stationName;        // empty: the host name
    double rebootWindowSeconds = 15;
};

namespace CLI {
class App;
}
// Adds the station's options but its FILE to `app`, read into `options`.
void AddStationOptions(CLI::App& app, StationOptions& options);

// Why an option was refused: the words after the program's name, and the exit status
// (2 for an option that is malformed, 1 for one that names what is not there).
struct StationOptionRefusal {
    std::string text;
    int status = 2;
};

// The fixture's ports, each once, into `setup`; the first that is refused.
std::optional<StationOptionRefusal> ReadFixture(const StationOptions& options, StationSetup& setup);
// The rest of the options into `setup`: --again, --count, --reboot-window, --log,
// --metrics and --station-name.
void ReadRunOptions(const StationOptions& options, StationSetup& setup);
