// The line settings of a serial port, as a DCB over termios.
#include "serial_port_handle.h"

#include <cerrno>
#include <cstring>
#include <termios.h>

using serial::FailWithLastError;
using serial::PortOf;
using serial::SerialPort;

namespace {

struct Speed {
    DWORD baud;
    speed_t code;
};
// Searched both ways, by code when reading the settings and by baud when setting them; a rate must
// be listed here to be accepted.
constexpr Speed Speeds[] = {{110, B110},     {300, B300},     {600, B600},       {1200, B1200},
                            {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
                            {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};

// Bytes a second that the line carries with the settings the driver took: a start bit,
// the data bits, the parity bit and the stop bits for every byte.
double LineBytesPerSecond(int fd, DWORD baud) {
    termios tio{};
    ::tcgetattr(fd, &tio);
    // The start bit and the first stop bit. With 8 data bits and no parity the sum is 10, so
    // 115200 baud carries 11520 bytes a second; even parity and a second stop bit make it 12, or
    // 9600 bytes.
    int bits = 1 + 1;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        bits += 5;
        break;
    case CS6:
        bits += 6;
        break;
    case CS7:
        bits += 7;
        break;
    default:
        bits += 8;
        break;
    }
    bits += (tio.c_cflag & PARENB) != 0 ? 1 : 0;
    bits += (tio.c_cflag & CSTOPB) != 0 ? 1 : 0;
    return static_cast<double>(baud) / bits;
}

// Raw binary: no input translation, no output processing, no echo or signals. The
// kernel's IXON stays off: USB serial drivers ignore a received XOFF.
void ClearToRawBinary(termios& tio) {
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXANY);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CLOCAL ignores the modem control lines, so a missing carrier does not hang up the line;
    // CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // With both at zero a read returns at once with whatever has arrived, even nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

// The port behind `handle` and its terminal settings in `tio`; nullptr, with the last
// error set, when there is no port, no DCB, or no settings to read.
SerialPort* PortAndTerminalSettings(HANDLE handle, const DCB* settings, termios& tio) {
    SerialPort* port = PortOf(handle);
    if (port == nullptr || settings == nullptr) {
        FailWithLastError(EBADF);
        return nullptr;
    }
    if (::tcgetattr(port->fd, &tio) != 0) {
        FailWithLastError(errno);
        return nullptr;
    }
    return port;
}

} // namespace

// Returns the settings as they were before the change, so that the caller can put them back;
// nothing when they cannot be read.
std::optional<termios> serial::MakeLineRaw(int fd) {
    termios found{};
    if (::tcgetattr(fd, &found) != 0) {
        return std::nullopt;
    }
    termios raw = found;
    ClearToRawBinary(raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    return found;
}

BOOL GetCommState(HANDLE handle, DCB* settings) {
    termios tio{};
    SerialPort* port = PortAndTerminalSettings(handle, settings, tio);
    if (port == nullptr) {
        return FALSE;
    }
    // The caller's length field survives the clearing of the structure.
    const DWORD length = settings->DCBlength;
    std::memset(settings, 0, sizeof(DCB));
    settings->DCBlength = length;
    // A speed missing from the table leaves BaudRate at the zero set above.
    const speed_t speed = ::cfgetospeed(&tio);
    for (const Speed& s : Speeds) {
        if (s.code == speed) {
            settings->BaudRate = s.baud;
        }
    }
    settings->fBinary = 1;
    settings->fParity = (tio.c_iflag & INPCK) != 0;
    // Taken from the port object, as are the two limits: IXON is kept off, so termios cannot tell
    // whether output obeys XOFF.
    settings->fOutX = port->outX;
    settings->fInX = (tio.c_iflag & IXOFF) != 0;
    settings->XonLim = port->xonLim;
    settings->XoffLim = port->xoffLim;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        settings->ByteSize = 5;
        break;
    case CS6:
        settings->ByteSize = 6;
        break;
    case CS7:
        settings->ByteSize = 7;
        break;
    default:
        settings->ByteSize = 8;
        break;
    }
    settings->Parity = (tio.c_cflag & PARENB) == 0   ? NOPARITY
                       : (tio.c_cflag & PARODD) != 0 ? ODDPARITY
                                                     : EVENPARITY;
    settings->StopBits = (tio.c_cflag & CSTOPB) != 0 ? TWOSTOPBITS : ONESTOPBIT;
    settings->XonChar = static_cast<char>(tio.c_cc[VSTART]);
    settings->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return TRUE;
}

BOOL SetCommState(HANDLE handle, const DCB* settings) {
    termios tio{};
    SerialPort* port = PortAndTerminalSettings(handle, settings, tio);
    if (port == nullptr) {
        return FALSE;
    }
    speed_t speed = 0;
    bool known = false;
    for (const Speed& s : Speeds) {
        if (s.baud == settings->BaudRate) {
            speed = s.code;
            known = true;
        }
    }
    // Refused before anything is changed: 14400, for example, is not in the table, so the line and
    // the port object keep their settings.
    if (!known) {
        return FailWithLastError(EINVAL);
    }
    ClearToRawBinary(tio);
    // ClearToRawBinary leaves IXOFF alone, so it is set or cleared explicitly here.
    tio.c_iflag = settings->fInX ? (tio.c_iflag | IXOFF) : (tio.c_iflag & ~IXOFF);
    // The old bits must go first, because the size is a field of several bits: on Linux, CS6
    // combined with a leftover CS7 would read as CS8.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    // Any size other than 5, 6 or 7 selects 8 bits.
    tio.c_cflag |= settings->ByteSize == 5   ? CS5
                   : settings->ByteSize == 6 ? CS6
                   : settings->ByteSize == 7 ? CS7
                                             : CS8;
    if (settings->Parity == ODDPARITY) {
        tio.c_cflag |= PARENB | PARODD;
    } else if (settings->Parity == EVENPARITY) {
        tio.c_cflag |= PARENB;
    }
    if (settings->StopBits == TWOSTOPBITS) {
        tio.c_cflag |= CSTOPB;
    }
    tio.c_cc[VSTART] = static_cast<cc_t>(settings->XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(settings->XoffChar);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(port->fd, TCSANOW, &tio) != 0) {
        return FailWithLastError(errno);
    }
    // The port object changes only once the driver has accepted the settings, so a failure leaves
    // it describing the previous ones.
    port->outX = settings->fOutX != 0;
    port->xonLim = settings->XonLim;
    port->xoffLim = settings->XoffLim;
    port->xonChar = settings->XonChar;
    port->xoffChar = settings->XoffChar;
    // The frame size is read back from the driver, while the rate is the one requested.
    port->lineBytesPerSecond = LineBytesPerSecond(port->fd, settings->BaudRate);
    return TRUE;
}
