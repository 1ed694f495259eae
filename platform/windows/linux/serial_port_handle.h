// The state behind a serial port handle, shared by the files that open, configure and
// write the port.
#pragma once

#include "../serial_port.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <termios.h>

namespace serial {

using Clock = std::chrono::steady_clock;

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
    // What the line carries, from the line settings: start bit, data bits, parity and
    // stop bits at the baud rate.
    double lineBytesPerSecond = 960;
    // A pseudo-terminal has no output queue to drain: writes are paced to the line rate
    // instead, and this is when the line will have carried everything written so far.
    bool pseudoTerminal = false;
    Clock::time_point lineFreeAt{};
};

// "\\\\.\\ttyACM0" -> "/dev/ttyACM0"; empty for a name that would leave /dev.
std::string DevicePath(const std::wstring& name);

// Makes the line raw at once, as a COM port is: no echo, no line editing, no signals, no
// translation either way; the speed, data bits, parity and flow control stay as they
// were. A tty echoes everything it receives until this is done. Returns the settings
// the line had, to give them back when the port is not kept, or nothing when the
// device is no terminal.
std::optional<termios> MakeLineRaw(int fd);

// True for the terminal side of a pseudo-terminal.
bool IsPseudoTerminal(int fd);
bool IsPseudoTerminalDevice(const struct stat& device);

// Waits until everything written has left the driver (a pseudo-terminal: until the line
// has carried it), honouring XON/XOFF and the caller's wait check meanwhile.
BOOL WaitUntilWritten(SerialPort& port);

// A port whose driver keeps an output queue: FALSE (EIO) when it hangs up within the time
// its driver takes to notice a device that has gone, since what left the queue just
// before may then never have arrived. A pseudo-terminal: TRUE at once.
BOOL StaysConnected(SerialPort& port);

inline SerialPort* PortOf(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? nullptr
                                                               : static_cast<SerialPort*>(handle);
}

// Sets the last error, as a failed Windows call does, and returns its FALSE.
inline BOOL FailWithLastError(int error) {
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
}

} // namespace serial
