// The terminal's size under the POSIX names that qvx-flash is written against: the
// console window's width and height in characters.
#pragma once

#include "../../windows_names.h"

#include <io.h>

struct winsize {
    unsigned short ws_row;
    unsigned short ws_col;
    unsigned short ws_xpixel;
    unsigned short ws_ypixel;
};

constexpr unsigned long TIOCGWINSZ = 0x5413;

// Only TIOCGWINSZ is known; -1 for anything else, or for a stream that is no console.
inline int ioctl(int fd, unsigned long request, winsize* size) {
    if (request != TIOCGWINSZ || size == nullptr) {
        return -1;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(handle, &info) == FALSE) {
        return -1;
    }
    *size = {};
    size->ws_col = static_cast<unsigned short>(info.srWindow.Right - info.srWindow.Left + 1);
    size->ws_row = static_cast<unsigned short>(info.srWindow.Bottom - info.srWindow.Top + 1);
    return 0;
}
