#include "../program_arguments.h"

#include "command_line.h"

// main's own arguments hold only what the ANSI code page can spell.
std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
    return CommandLineUtf8();
}
