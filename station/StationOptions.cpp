#include "StationOptions.h"

#include "../platform/services/host_name.h"
#include "../platform/services/port_argument.h"
#include "../platform/services/text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Checks that a whole number is 1 or more, in words; what is no number at all, CLI11
// says.
std::string OneOrMore(const std::string& text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    // CLI11 takes an empty string as a pass. Text such as `abc` therefore passes here and fails in
    // CLI11's own conversion, while `0`, which StationOptions uses for no limit, is refused.
    return whole && value < 1 ? "N must be 1 or more" : "";
}

// Seconds more than 0, whole or not, read alike in every locale.
std::optional<double> PositiveSeconds(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads `inf` and `nan`, and a NaN would slip past `value <= 0`, so isfinite
    // is needed.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::string MoreThanZero(const std::string& text) {
    return PositiveSeconds(text) ? "" : "SECONDS must be a number more than 0, such as 15 or 2.5";
}

} // namespace

void AddStationOptions(CLI::App& app, StationOptions& options) {
    app.add_option("-p,--port", options.ports,
                   "A port of a fixed fixture (repeatable): program these ports at once, each "
                   "once, instead of watching the USB devices")
        ->allow_extra_args(false);
    app.add_flag("--again", options.again,
                 "Program a unit again each time it is plugged in again (its return "
                 "when it reboots after its transfer is not)");
    app.add_option("--count", options.count, "End after N transfers have ended")
        ->type_name("N")
        ->check(CLI::Validator(OneOrMore, ""));
    app.add_option_function<std::string>(
           "--reboot-window",
           [&options](const std::string& text) {
               options.rebootWindowSeconds = PositiveSeconds(text).value_or(0);
           },
           "A unit that completed and comes back to the same USB port within this many "
           "seconds is rebooting into its firmware, not plugged in again (default 15)")
        ->type_name("SECONDS")
        ->check(CLI::Validator(MoreThanZero, ""));
    app.add_option("--log", options.logPath,
                   "Append one JSON object per ended transfer to this file");
    app.add_option("--metrics", options.metricsPath,
                   "Keep the station's figures in this file for Prometheus (the textfile "
                   "collector of node_exporter or windows_exporter), replaced whole at each "
                   "change")
        ->type_name("FILE");
    app.add_option("--station-name", options.stationName,
                   "The station's name in its figures (default: the host name)")
        ->type_name("NAME");
}

std::optional<StationOptionRefusal> ReadFixture(const StationOptions& options,
                                                StationSetup& setup) {
    for (const std::string& option : options.ports) {
        const PortArgument port = ResolvePortArgument(option);
        if (port.verdict != PortArgument::Verdict::Port) {
            return StationOptionRefusal{"--port " + option + ": " + port.problem,
                                        port.verdict == PortArgument::Verdict::Malformed ? 2 : 1};
        }
        // Compares resolved names, so two spellings that resolve to one port count as a repeat.
        // Ports accepted before a refusal stay in `setup`.
        if (std::find(setup.fixture.begin(), setup.fixture.end(), port.name) !=
            setup.fixture.end()) {
            return StationOptionRefusal{"--port " + option + ": the port is given twice", 2};
        }
        setup.fixture.push_back(port.name);
    }
    return std::nullopt;
}

void ReadRunOptions(const StationOptions& options, StationSetup& setup) {
    setup.again = options.again;
    setup.count = options.count;
    setup.rebootWindow =
        std::chrono::milliseconds(std::llround(std::min(options.rebootWindowSeconds, 1e9) * 1000));
    setup.logPath = ArgumentText(options.logPath);
    setup.metricsPath = ArgumentText(options.metricsPath);
    setup.stationName =
        options.stationName.empty() ? HostName() : ArgumentText(options.stationName);
}
