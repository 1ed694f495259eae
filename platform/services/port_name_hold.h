// Keeps a serial port's name with the device that has it now, for as long as the hold
// lives. On Linux a tty's name goes to the next device that arrives as soon as its own
// device has gone and nobody has it open, often within half a second; an open tty keeps
// its name taken until it is closed. Windows keeps each device's COM name for that
// device, so there the hold has nothing to do.
#pragma once

#include <string>

class PortNameHold {
public:
    // Holds `port` (a bare name, such as ttyACM0 or COM5); holds nothing when the port
    // cannot be opened, and then the transfer's own open says why.
    explicit PortNameHold(const std::wstring& port);
    ~PortNameHold();
    PortNameHold(const PortNameHold&) = delete;
    PortNameHold& operator=(const PortNameHold&) = delete;

private:
    int fd = -1;
};
