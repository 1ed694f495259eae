// A terminal program on Windows: the system's device list and COM ports.
#include "../terminal_program.h"

#include "../../windows/debug_output.h"
#include "../console_output.h"
#include "../text.h"
#include "command_line.h"

std::vector<std::string> StartTerminalProgram(int /*argc*/, char** /*argv*/) {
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
    for (std::string& argument : arguments) {
        if (argument == "/?") {
            argument = "--help";
        }
    }
    return arguments;
}
