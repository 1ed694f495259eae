#include "FlashCommand.h"

#include "../firmware/FirmwareFileCheck.h"
#include "../platform/services/console_output.h"
#include "../platform/services/port_argument.h"
#include "../platform/services/port_name_hold.h"
#include "../platform/services/process.h"
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../platform/windows/message_box.h"
#include "../station/StationOptions.h"
#include "../station/TransferReport.h"
#include "CommandOutput.h"
#include "Commands.h"
#include "ProgressLine.h"
#include "UnitAtPort.h"
#include "version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* Version = VELKAR_VERSION_TEXT;

constexpr const char* PortNeedsName =
    "qvx-flash: --port needs a port name (see qvx-flash --help)\n";

// What the command line asks for, as its options leave it.
struct Choices {
    bool verbose = false;
    bool quiet = false;
    bool json = false;
    std::string scanFile;
    std::string sendFile;
    std::string port;
    bool stationReport = false; // how the station runs each of its transfers
    std::string unitUsbPort;    // the station's transfer: where its unit was seen
    std::string unitSerialNumber;
    std::string shownFile; // the station's transfer: the file its copy was read from
    StationOptions stationOptions;
};

struct Subcommands {
    CLI::App* list;
    CLI::App* scan;
    CLI::App* send;
    CLI::App* station;
};

void AddProgramOptions(CLI::App& app, Choices& choices) {
    app.set_version_flag("--version", std::string("qvx-flash (Velkar Bootloader) ") + Version);
    app.require_subcommand(1);
    app.add_flag("-v,--verbose", choices.verbose,
                 "Print the loader's debugger output to standard error");
    app.add_flag("-q,--quiet", choices.quiet, "Print nothing but errors");
    app.footer("Exit status: 0 when the command did what it was asked (list: a controller was "
               "found; scan: the file can be sent whole; send: the controller has the "
               "firmware; station: every transfer completed), 1 when it failed, 2 for a usage "
               "error, 130 or 143 when SIGINT or SIGTERM stopped it.");
}

CLI::App* AddListCommand(CLI::App& app, Choices& choices) {
    auto* list = app.add_subcommand(
        "list", "Find the controller, print its port, and list every USB serial port");
    list->add_flag("--json", choices.json, "Print the results as one JSON object");
    return list;
}

CLI::App* AddScanCommand(CLI::App& app, Choices& choices) {
    auto* scan = app.add_subcommand("scan", "Scan a firmware file as \"Open File\" does");
    scan->add_option("FILE", choices.scanFile, "The firmware file (.hex or .bin)")->required();
    scan->add_flag("--json", choices.json, "Print the results as one JSON object");
    return scan;
}

CLI::App* AddSendCommand(CLI::App& app, Choices& choices) {
    auto* send = app.add_subcommand("send", "Send a firmware file to the controller");
    send->add_option("-p,--port", choices.port, PortOptionHelp);
    send->add_option("FILE", choices.sendFile, "The firmware file (.hex or .bin)")->required();
    // How the station runs each of its transfers; not for people.
    send->add_flag("--station-report", choices.stationReport)->group("");
    send->add_option("--usb-port", choices.unitUsbPort)->group("");
    send->add_option("--serial-number", choices.unitSerialNumber)->group("");
    send->add_option("--file-name", choices.shownFile)->group("");
    return send;
}

// The exit status when the command line ends the run here (help, version, a usage error).
std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv, std::FILE* out,
                         std::FILE* err) {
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
    return std::nullopt;
}

// Messages that the window shows in boxes go to standard error and never wait; the
// debugger output goes there too, when asked for.
void SendMessagesTo(std::FILE* err, bool verbose) {
    SetMessageBoxHandler([err](const std::wstring& text) {
        EndLiveProgressLine();
        Print(err, text);
        return IDOK;
    });
    if (!verbose) {
        SetDebugOutputHook([](const std::wstring&) {});
        return;
    }
    // Its lines end in a line feed of their own; a device's name or a record in them
    // came escaped, and anything else is escaped as every message is.
    SetDebugOutputHook([err](const std::wstring& line) {
        Print(err, line.empty() || line.back() != L'\n' ? line : line.substr(0, line.size() - 1));
    });
}

int RunScan(const Choices& choices, std::FILE* results, std::FILE* err) {
    if (const std::wstring problem = FirmwareFileProblem(choices.scanFile); !problem.empty()) {
        Print(err, L"qvx-flash: " + problem);
        return 1;
    }
    return ScanCommand(choices.scanFile, results, err, choices.json) ? 0 : 1;
}

// One transfer of the station's: the scan's results go nowhere; what happens goes to
// the station on `out`.
int RunStationTransfer(const Choices& choices, std::FILE* out, std::FILE* err) {
    ReceiveStopRequests();
    // Held for the whole transfer: from the check on, the port's name stays with the
    // device that has it now.
    std::optional<PortNameHold> hold;
    if (!choices.unitUsbPort.empty()) {
        const std::wstring port = ArgumentText(choices.port);
        hold.emplace(port);
        const UnitAtPort unit{ArgumentText(choices.unitUsbPort),
                              ArgumentText(choices.unitSerialNumber)};
        if (const std::wstring problem = UnitAtPortProblem(port, unit); !problem.empty()) {
            Print(err, L"qvx-flash: " + problem);
            ReportEnd(out, TransferResult::Failed, 0);
            return 1;
        }
    }
    std::FILE* discard = OpenDiscardingOutput();
    if (discard == nullptr) {
        return 1;
    }
    const int status = SendCommand(choices.sendFile, choices.port, discard, err, false, out,
                                   ArgumentText(choices.shownFile));
    std::fclose(discard);
    return status;
}

bool NamesAnEmptyPort(const std::vector<std::string>& ports) {
    return std::find(ports.begin(), ports.end(), "") != ports.end();
}

int RunChosenCommand(const Subcommands& chosen, const Choices& choices, std::FILE* results,
                     std::FILE* out, std::FILE* err) {
    if (chosen.list->parsed()) {
        return ListCommand(results, choices.json);
    }
    if (chosen.scan->parsed()) {
        return RunScan(choices, results, err);
    }
    if (chosen.send->parsed() && chosen.send->count("--port") > 0 && choices.port.empty()) {
        std::fputs(PortNeedsName, err);
        return 2;
    }
    if (chosen.send->parsed() && choices.stationReport) {
        return RunStationTransfer(choices, out, err);
    }
    if (chosen.send->parsed()) {
        return SendCommand(choices.sendFile, choices.port, results, err, !choices.quiet);
    }
    if (chosen.station->parsed() && chosen.station->count("--port") > 0 &&
        NamesAnEmptyPort(choices.stationOptions.ports)) {
        std::fputs(PortNeedsName, err);
        return 2;
    }
    if (chosen.station->parsed()) {
        return StationCommand(choices.stationOptions, results, err);
    }
    return 2;
}

} // namespace

int RunFlashCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    CLI::App app{"Flash a Velkar controller from a terminal.", "qvx-flash"};
    Choices choices;
    AddProgramOptions(app, choices);
    const Subcommands chosen{AddListCommand(app, choices), AddScanCommand(app, choices),
                             AddSendCommand(app, choices),
                             AddStationSubcommand(app, choices.stationOptions)};
    if (const std::optional<int> status = Parse(app, argc, argv, out, err)) {
        return *status;
    }
    SendMessagesTo(err, choices.verbose);

    // Quiet: the results go nowhere, and the messages come without the progress line.
    std::FILE* results = out;
    if (choices.quiet) {
        results = OpenDiscardingOutput();
        if (results == nullptr) {
            std::fprintf(err, "qvx-flash: --quiet: cannot open an output: %s\n",
                         std::strerror(errno));
            return 1;
        }
    }
    const int status = RunChosenCommand(chosen, choices, results, out, err);
    if (choices.quiet) {
        std::fclose(results);
    }
    SetMessageBoxHandler(nullptr);
    SetDebugOutputHook(nullptr);
    return status;
}
