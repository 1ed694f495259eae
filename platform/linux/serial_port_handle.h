// The state behind a serial port handle, shared by the files that open, configure and
// write the port.
#pragma once

#include "../serial_port.h"

#include <string>

namespace serial {

struct SerialPort {
    int fd;
    // Set when this handle put the line in exclusive mode, so that closing it clears
    // only our own mode.
    bool exclusiveSet = false;
    // Kept here because termios has no counterpart: the flow-control limits belong to
    // the Windows driver's input buffer, and XON/XOFF on sending is done by WriteFile.
    bool outX = false;
    WORD xonLim = 0;
    WORD xoffLim = 0;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    bool heldByXoff = false;
};

// "\\\\.\\ttyACM0" -> "/dev/ttyACM0"; empty for a name that would leave /dev.
std::string DevicePath(const std::wstring& name);

inline SerialPort* PortOf(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? nullptr
                                                               : static_cast<SerialPort*>(handle);
}

inline BOOL Fail(int error) {
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
}

} // namespace serial
