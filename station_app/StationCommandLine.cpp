/*
 * Parses the arguments with CLI11, whose options are bound directly to the result's fields. Help
 * and errors leave as a message and a status instead of being printed, for the caller to show.
 */
#include "StationCommandLine.h"

#include "../platform/services/text.h"

#include <CLI/CLI.hpp>

#include <algorithm>

StationCommandLine ReadStationCommandLine(const std::vector<std::string>& arguments) {
    StationCommandLine result;
    CLI::App app("Velkar Station: programs every controller plugged into the line's USB "
                 "hubs, several at once, and shows each slot as a tile",
                 "qvx-station");
    AddStationOptions(app, result.options);
    app.add_option("FILE", result.options.file,
                   "The firmware file (.hex or .bin); without it, the window asks for one");
    // With no argument after the program's name both iterators are end(), so an empty list is
    // never stepped past.
    std::vector<std::string> rest(arguments.size() > 1 ? arguments.begin() + 1 : arguments.end(),
                                  arguments.end());
    // For example "--count", "5" is handed over as "5", "--count".
    std::reverse(rest.begin(), rest.end()); // CLI11 takes them last first
    try {
        app.parse(rest);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a ParseError, so its handler must come first; the status stays 0,
        // which marks the message as no error.
        result.start = false;
        result.message = ArgumentText(app.help());
    } catch (const CLI::ParseError& error) {
        result.start = false;
        result.status = error.get_exit_code();
        result.message = L"qvx-station: " + ArgumentText(error.what()) +
                         L"\nRun with --help for more information.";
    }
    return result;
}
