/*
 * Splits the process's wide command line by the system's rules into UTF-8 arguments; a failed
 * split gives an empty list.
 */
#include "command_line.h"

#include "../text.h"

#include <shellapi.h>

std::vector<std::string> CommandLineUtf8() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (arguments == nullptr) {
        return result;
    }
    for (int i = 0; i < count; ++i) {
        result.push_back(Utf8Text(arguments[i]));
    }
    LocalFree(arguments);
    return result;
}
