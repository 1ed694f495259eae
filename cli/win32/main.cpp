// qvx-flash on Windows: the system's device list and COM ports.
#include "../../platform/console_output.h"
#include "../../platform/debug_output.h"
#include "../../platform/text.h"
#include "../../platform/win32/command_line.h"
#include "../FlashCommand.h"

#include <cstdio>
#include <string>
#include <vector>

int main() {
    UseUserLocale();
    // With --verbose the debugger lines go to standard error, as on Linux; the system's
    // debugger output is not seen from a terminal.
    SetDebugOutputHook([](const std::wstring& line) {
        WriteTextLine(stderr, !line.empty() && line.back() == L'\n'
                                  ? std::wstring_view(line).substr(0, line.size() - 1)
                                  : std::wstring_view(line));
    });
    // The command line in Unicode, so that any file name reaches the loader whole; /? asks
    // for the help, as it does of the system's own tools.
    std::vector<std::string> arguments = CommandLineUtf8();
    std::vector<const char*> argv;
    for (std::string& argument : arguments) {
        if (argument == "/?") {
            argument = "--help";
        }
        argv.push_back(argument.c_str());
    }
    return RunFlashCommand(static_cast<int>(argv.size()), argv.data(), stdout, stderr);
}
