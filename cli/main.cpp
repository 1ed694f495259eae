// qvx-flash: flashes a Velkar controller from a terminal, with the real USB device list
// and real serial ports.
#include "../platform/services/terminal_program.h"
#include "FlashCommand.h"

#include <cstdio>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = StartTerminalProgram(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return RunFlashCommand(static_cast<int>(pointers.size()), pointers.data(), stdout, stderr);
}
