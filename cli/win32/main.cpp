// qvx-flash on Windows: the system's device list and COM ports.
#include "../../platform/debug_output.h"
#include "../../platform/text.h"
#include "../FlashCommand.h"

#include <cstdio>

int main(int argc, char** argv) {
    UseUserLocale();
    // With --verbose the debugger lines go to standard error, as on Linux; the system's
    // debugger output is not seen from a terminal.
    SetDebugOutputHook([](const std::wstring& line) {
        const std::string bytes = NarrowForLocale(line);
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        if (bytes.empty() || bytes.back() != '\n') {
            std::fputc('\n', stderr);
        }
    });
    return RunFlashCommand(argc, argv, stdout, stderr);
}
