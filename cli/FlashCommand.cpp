#include "FlashCommand.h"

#include "../platform/console_output.h"
#include "../platform/debug_output.h"
#include "../platform/message_box.h"
#include "../platform/process.h"
#include "../platform/text.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "FirmwareFileCheck.h"
#include "../platform/port_argument.h"
#include "ProgressLine.h"
#include "version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr const char* Version = VELKAR_VERSION_TEXT;

} // namespace

int RunFlashCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    CLI::App app{"Flash a Velkar controller from a terminal.", "qvx-flash"};
    app.set_version_flag("--version", std::string("qvx-flash (Velkar Bootloader) ") + Version);
    app.require_subcommand(1);
    bool verbose = false;
    app.add_flag("-v,--verbose", verbose, "Print the loader's debugger output to standard error");
    bool quiet = false;
    app.add_flag("-q,--quiet", quiet, "Print nothing but errors");
    app.footer("Exit status: 0 when the command did what it was asked (list: a controller was "
               "found; scan: the file can be sent whole; send: the controller has the "
               "firmware; station: every transfer completed), 1 when it failed, 2 for a usage "
               "error, 130 or 143 when SIGINT or SIGTERM stopped it.");

    bool json = false;
    auto* list = app.add_subcommand(
        "list", "Find the controller, print its port, and list every USB serial port");
    list->add_flag("--json", json, "Print the results as one JSON object");
    std::string scanFile;
    auto* scan = app.add_subcommand("scan", "Scan a firmware file as \"Open File\" does");
    scan->add_option("FILE", scanFile, "The firmware file (.hex or .bin)")->required();
    scan->add_flag("--json", json, "Print the results as one JSON object");
    std::string sendFile;
    std::string port;
    auto* send = app.add_subcommand("send", "Send a firmware file to the controller");
    send->add_option("-p,--port", port, PortOptionHelp);
    send->add_option("FILE", sendFile, "The firmware file (.hex or .bin)")->required();
    // How the station runs each of its transfers; not for people.
    bool stationReport = false;
    send->add_flag("--station-report", stationReport)->group("");

    StationOptions stationOptions;
    auto* station = app.add_subcommand(
        "station", "Program every controller as it is plugged in, several at once, once each");
    station
        ->add_option("-p,--port", stationOptions.ports,
                     "A port of a fixed fixture (repeatable): program these ports at once, each "
                     "once, instead of watching the USB devices")
        ->allow_extra_args(false);
    station->add_flag("--again", stationOptions.again,
                      "Program a unit that returns (unplugged and plugged in) again");
    station->add_option("--count", stationOptions.count, "End after N transfers have ended")
        ->check(CLI::PositiveNumber);
    station->add_option("--log", stationOptions.logPath,
                        "Append one JSON object per ended transfer to this file");
    station->add_option("FILE", stationOptions.file, "The firmware file (.hex or .bin)")
        ->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), out);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::fprintf(out, "%s\n", app.version().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(err, "qvx-flash: %s (see qvx-flash --help)\n", e.what());
        return 2;
    }

    // Messages that the window shows in boxes go to standard error and never wait.
    SetMessageBoxHandler([err](const std::wstring& text) {
        EndLiveProgressLine();
        Print(err, text);
        return IDOK;
    });
    if (!verbose) {
        SetDebugOutputHook([](const std::wstring&) {});
    }

    // Quiet: the results go nowhere, and the messages come without the progress line.
    std::FILE* results = out;
    if (quiet) {
        results = OpenDiscardingOutput();
        if (results == nullptr) {
            std::fprintf(err, "qvx-flash: --quiet: cannot open an output: %s\n",
                         std::strerror(errno));
            return 1;
        }
    }

    int status = 2;
    if (list->parsed()) {
        status = ListCommand(results, json);
    } else if (scan->parsed()) {
        if (const std::wstring problem = FirmwareFileProblem(scanFile); !problem.empty()) {
            Print(err, L"qvx-flash: " + problem);
            status = 1;
        } else {
            status = ScanCommand(scanFile, results, err, json) ? 0 : 1;
        }
    } else if (send->parsed() && send->count("--port") > 0 && port.empty()) {
        std::fprintf(err, "qvx-flash: --port needs a port name (see qvx-flash --help)\n");
        status = 2;
    } else if (send->parsed() && stationReport) {
        // The scan's results go nowhere; what happens goes to the station on `out`.
        ReceiveStopRequests();
        std::FILE* discard = OpenDiscardingOutput();
        status = discard == nullptr ? 1 : SendCommand(sendFile, port, discard, err, false, out);
        if (discard != nullptr) {
            std::fclose(discard);
        }
    } else if (send->parsed()) {
        status = SendCommand(sendFile, port, results, err, !quiet);
    } else if (station->parsed() && station->count("--port") > 0 &&
               std::find(stationOptions.ports.begin(), stationOptions.ports.end(), "") !=
                   stationOptions.ports.end()) {
        std::fprintf(err, "qvx-flash: --port needs a port name (see qvx-flash --help)\n");
        status = 2;
    } else if (station->parsed()) {
        status = StationCommand(stationOptions, results, err);
    }
    if (quiet) {
        std::fclose(results);
    }
    SetMessageBoxHandler(nullptr);
    SetDebugOutputHook(nullptr);
    return status;
}
