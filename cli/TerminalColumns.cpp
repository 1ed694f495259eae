/*
 * Asks the terminal driver for the window width, with 80 columns as the fallback.
 */
#include "TerminalColumns.h"

#include <sys/ioctl.h>
#include <unistd.h>

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}
