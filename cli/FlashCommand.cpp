#include "FlashCommand.h"

#include "../app/LoaderState.h"
#include "../discovery/FindController.h"
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/calendar_clock.h"
#include "../platform/debug_output.h"
#include "../platform/message_box.h"
#include "../platform/text.h"
#include "../programming/TransferWorker.h"
#include "ProgressLine.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* Version = "2.1";
constexpr double StallTimeoutSeconds = 5.0;
constexpr auto PollInterval = std::chrono::milliseconds(250);
const std::wstring Complete = L"Programming Complete: Controller should reboot.";
const std::wstring Failed = L"Programming Failed: Scan for the controller and try again.";

void Print(std::FILE* stream, const std::wstring& text) {
    const std::string bytes = NarrowForLocale(text);
    std::fprintf(stream, "%s\n", bytes.c_str());
}

// What choosing FILE in "Open File" does; false when the file cannot be sent whole.
bool Scan(const std::string& file, std::FILE* out, std::FILE* err) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    loaderState.FirmwarePath = WidenAnsi(ec ? file : full.string());
    const bool copyWanted = IsLineFile(loaderState.FirmwarePath);
    const std::wstring copyPath = copyWanted ? BlockCopyPath(loaderState.FirmwarePath) : L"";
    ScanReport report;
    const std::wstring processor = ScanFirmwareFile(copyPath, copyWanted, &report);
    Print(out, L"Processor: " + processor);
    std::fprintf(out, "Records: %u\n", loaderState.TotalRecords.load());
    if (report.blockCopyWritten) {
        Print(out, L"Block copy: " + copyPath);
    }
    std::fflush(out);
    if (report.tooLongLine != 0) {
        std::fprintf(err,
                     "qvx-flash: line %u is longer than 99 characters; the file cannot be sent "
                     "whole\n",
                     report.tooLongLine);
        return false;
    }
    return true;
}

int List(std::FILE* out) {
    const std::wstring port = FindController();
    Print(out, L"Port: " + port);
    std::fprintf(out, "Controller: %s\n", loaderState.ControllerFound ? "found" : "not found");
    return loaderState.ControllerFound ? 0 : 1;
}

int Send(const std::string& file, const std::string& portOption, std::FILE* out, std::FILE* err) {
    if (!std::filesystem::is_regular_file(file)) {
        std::fprintf(err, "qvx-flash: %s: no such file\n", file.c_str());
        return 1;
    }
    if (portOption.empty()) {
        loaderState.ControllerPort = FindController();
        if (!loaderState.ControllerFound || ControllerAbsent(loaderState.ControllerPort)) {
            std::fprintf(err,
                         "qvx-flash: no Velkar controller found; connect one or give --port\n");
            return 1;
        }
    } else {
        loaderState.ControllerPort = WidenAnsi(portOption);
    }
    if (!Scan(file, out, err)) {
        return 1;
    }

    StartedTransfer transfer =
        StartTransferWorker(loaderState.FirmwarePath, loaderState.ControllerPort);

    ProgressLine progress(err, ::isatty(::fileno(err)) != 0);
    std::time_t lastProgress = CalendarTime();
    std::uint32_t lastSeen = 0;
    bool timedOut = false;
    while (loaderState.TransferActive.load()) {
        const std::uint32_t sent = loaderState.LinesSent.load();
        if (sent != lastSeen) {
            // As the window does: a total of 0 counts as 1000.
            if (loaderState.TotalRecords.load() == 0) {
                loaderState.TotalRecords.store(1000);
            }
            lastProgress = CalendarTime();
        }
        lastSeen = sent;
        progress.Show(sent, loaderState.TotalRecords.load());
        std::this_thread::sleep_for(PollInterval);
        if (std::difftime(CalendarTime(), lastProgress) >= StallTimeoutSeconds) {
            timedOut = true;
            break;
        }
    }
    progress.Finish(loaderState.LinesSent.load(), loaderState.TotalRecords.load());
    transfer.thread.detach();
    if (timedOut) {
        wchar_t message[255] = {};
        swprintf_s(message, 255, L"Timeout while sending data from Line: %d\nof file: %s.",
                   static_cast<int>(loaderState.LinesSent.load()),
                   loaderState.FirmwarePath.c_str());
        Print(err, message);
        GiveUpTransfer(transfer.number);
    }
    const bool sent = loaderState.LastOutcome.load() == TransferOutcome::Sent;
    Print(out, sent ? Complete : Failed);
    return sent ? 0 : 1;
}

} // namespace

int RunFlashCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    CLI::App app{"Flash a Velkar controller from a terminal.", "qvx-flash"};
    app.set_version_flag("--version", std::string("qvx-flash (Velkar Bootloader) ") + Version);
    app.require_subcommand(1);
    bool verbose = false;
    app.add_flag("-v,--verbose", verbose, "Print the loader's debugger output to standard error");

    auto* list = app.add_subcommand("list", "Find the controller and print its port");
    std::string scanFile;
    auto* scan = app.add_subcommand("scan", "Scan a firmware file as \"Open File\" does");
    scan->add_option("FILE", scanFile, "The firmware file (.hex or .bin)")->required();
    std::string sendFile;
    std::string port;
    auto* send = app.add_subcommand("send", "Send a firmware file to the controller");
    send->add_option("--port", port, "Port name under /dev, such as ttyACM0 (default: discovery)");
    send->add_option("FILE", sendFile, "The firmware file (.hex or .bin)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), out);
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
        Print(err, text);
        return IDOK;
    });
    if (!verbose) {
        SetDebugOutputHook([](const std::wstring&) {});
    }

    int status = 2;
    if (list->parsed()) {
        status = List(out);
    } else if (scan->parsed()) {
        if (!std::filesystem::is_regular_file(scanFile)) {
            std::fprintf(err, "qvx-flash: %s: no such file\n", scanFile.c_str());
            status = 1;
        } else {
            status = Scan(scanFile, out, err) ? 0 : 1;
        }
    } else if (send->parsed()) {
        status = Send(sendFile, port, out, err);
    }
    SetMessageBoxHandler(nullptr);
    SetDebugOutputHook(nullptr);
    return status;
}
