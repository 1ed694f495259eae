/*
 * Carries the Windows serial port calls over to POSIX descriptors and termios. CreateFileW opens
 * the device and returns a heap-allocated SerialPort as the handle; the other calls turn it back
 * with PortOf, and CloseHandle frees it. SetCommState splits the settings: what termios can hold
 * goes to the line, while XON/XOFF on sending and the limits stay in the SerialPort, where
 * GetCommState reads them back and WriteFile obeys the XON/XOFF part. Failures pass an errno
 * value, not a Windows code, to SetLastError.
 */
#include "serial_port.h"

#include "text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct SerialPort {
    int fd;
    // Kept here because termios has no counterpart: the flow-control limits belong to
    // the Windows driver's input buffer, and XON/XOFF on sending is done by WriteFile.
    bool outX = false;
    WORD xonLim = 0;
    WORD xoffLim = 0;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    // Outlives a single WriteFile: an XOFF read near the end of one call still holds back the
    // next.
    bool heldByXoff = false;
};

// Null and INVALID_HANDLE_VALUE give null; any other value is taken to be a live pointer from
// CreateFileW, so a closed handle must not be passed.
SerialPort* PortOf(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? nullptr
                                                               : static_cast<SerialPort*>(handle);
}

BOOL Fail(int error) {
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
}

// "\\.\ttyACM0" -> "/dev/ttyACM0"; nothing for a name that would leave /dev.
std::string DevicePath(const std::wstring& name) {
    const std::wstring prefix = L"\\\\.\\";
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    const std::string device = FileSystemName(name.substr(prefix.size()));
    if (device.empty() || device.front() == '/' || device.find('\0') != std::string::npos) {
        return {};
    }
    // Every part between slashes is checked. For "tty/" the last start equals the size, 4, and the
    // loop's <= still reaches that empty part and refuses the name; after a normal last part,
    // start is size + 1 and the loop ends.
    std::size_t start = 0;
    while (start <= device.size()) {
        const std::size_t end = std::min(device.find('/', start), device.size());
        const std::string part = device.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return {};
        }
        start = end + 1;
    }
    return "/dev/" + device;
}

struct Speed {
    DWORD baud;
    speed_t code;
};
// Searched by baud when setting and by code when reading. A rate missing from it is refused by
// SetCommState and leaves BaudRate 0 in GetCommState.
constexpr Speed Speeds[] = {{110, B110},     {300, B300},     {600, B600},       {1200, B1200},
                            {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
                            {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};

} // namespace

HANDLE CreateFileW(const wchar_t* fileName, DWORD /*desiredAccess*/, DWORD shareMode,
                   void* /*securityAttributes*/, DWORD /*creationDisposition*/, DWORD /*flags*/,
                   HANDLE /*templateFile*/) {
    const std::string path = DevicePath(fileName != nullptr ? fileName : L"");
    if (path.empty()) {
        SetLastError(ENOENT);
        return INVALID_HANDLE_VALUE;
    }
    // Non-blocking, so that the open never waits for a modem line; never the
    // process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(static_cast<DWORD>(errno));
        return INVALID_HANDLE_VALUE;
    }
    if (shareMode == 0) {
        // TIOCEXCL does not hold back root, so an advisory lock keeps out other loaders too.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved before close, which may overwrite errno. A lock held elsewhere is reported as
            // a busy device.
            const int error = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(fd);
            SetLastError(static_cast<DWORD>(error));
            return INVALID_HANDLE_VALUE;
        }
        ::ioctl(fd, TIOCEXCL);
    }
    // Blocking again from here on, so that write waits for room instead of failing with EAGAIN
    // over and over.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return new SerialPort{fd};
}

BOOL GetCommState(HANDLE handle, DCB* settings) {
    SerialPort* port = PortOf(handle);
    if (port == nullptr || settings == nullptr) {
        return Fail(EBADF);
    }
    termios tio{};
    if (::tcgetattr(port->fd, &tio) != 0) {
        return Fail(errno);
    }
    // The caller's DCBlength survives the clearing; every other field starts from zero.
    const DWORD length = settings->DCBlength;
    std::memset(settings, 0, sizeof(DCB));
    settings->DCBlength = length;
    const speed_t speed = ::cfgetospeed(&tio);
    for (const Speed& s : Speeds) {
        if (s.code == speed) {
            settings->BaudRate = s.baud;
        }
    }
    settings->fBinary = 1;
    settings->fParity = (tio.c_iflag & INPCK) != 0;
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
    SerialPort* port = PortOf(handle);
    if (port == nullptr || settings == nullptr) {
        return Fail(EBADF);
    }
    termios tio{};
    if (::tcgetattr(port->fd, &tio) != 0) {
        return Fail(errno);
    }
    speed_t speed = 0;
    // A separate flag, because speed 0 is itself a termios code, B0, which hangs up the line.
    bool known = false;
    for (const Speed& s : Speeds) {
        if (s.baud == settings->BaudRate) {
            speed = s.code;
            known = true;
        }
    }
    if (!known) {
        return Fail(EINVAL);
    }
    // Raw binary: no input translation, no output processing, no echo or signals. The
    // kernel's IXON stays off: USB serial drivers ignore a received XOFF.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXANY);
    tio.c_iflag = settings->fInX ? (tio.c_iflag | IXOFF) : (tio.c_iflag & ~IXOFF);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The fields are cleared first because the new values are ORed in; old size bits would
    // otherwise mix with them. Even parity is PARENB alone, and any ByteSize other than 5, 6 or 7
    // becomes 8 bits.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    tio.c_cflag |= CLOCAL | CREAD;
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
    // With both at 0, a read returns at once even when no byte is waiting. WriteFile reads only
    // after poll has reported input, and so can take a read of 0 bytes as a hang-up.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(port->fd, TCSANOW, &tio) != 0) {
        return Fail(errno);
    }
    // Copied only once the line has accepted the settings, so a failed call leaves the sending
    // rules as they were.
    port->outX = settings->fOutX != 0;
    port->xonLim = settings->XonLim;
    port->xoffLim = settings->XoffLim;
    port->xonChar = settings->XonChar;
    port->xoffChar = settings->XoffChar;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               void* /*overlapped*/) {
    SerialPort* port = PortOf(handle);
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    if (port == nullptr || (buffer == nullptr && bytesToWrite > 0)) {
        return Fail(EBADF);
    }
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < bytesToWrite) {
        if (port->outX) {
            // While held, POLLOUT is left out: a line with room would make poll return at once,
            // and the loop would spin instead of sleeping until input comes. There is no timeout,
            // so without an XON the call keeps waiting.
            pollfd p{port->fd, static_cast<short>(POLLIN | (port->heldByXoff ? 0 : POLLOUT)), 0};
            if (::poll(&p, 1, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return Fail(errno);
            }
            if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                return Fail(EIO);
            }
            // Input goes first, and the loop then polls again, so that no write starts while poll
            // still reports unread bytes that may hold an XOFF.
            if ((p.revents & POLLIN) != 0) {
                char input[256];
                const ssize_t n = ::read(port->fd, input, sizeof input);
                if (n < 0 && errno != EINTR && errno != EAGAIN) {
                    return Fail(errno);
                }
                if (n == 0) {
                    return Fail(EIO); // readable but nothing there: hung up
                }
                for (ssize_t i = 0; i < n; ++i) {
                    if (input[i] == port->xoffChar) {
                        port->heldByXoff = true;
                    } else if (input[i] == port->xonChar) {
                        port->heldByXoff = false;
                    }
                }
                continue;
            }
            if (port->heldByXoff || (p.revents & POLLOUT) == 0) {
                continue;
            }
        }
        // write may take fewer bytes than offered: of 10 it may take 4, and the next turn offers
        // the other 6 from offset 4.
        const ssize_t n = ::write(port->fd, bytes + done, bytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return Fail(errno);
        }
        done += static_cast<DWORD>(n);
        // Give the driver its turn to pass the bytes on, so that an XOFF sent in answer
        // to them arrives before the next write rather than after a long run of them.
        sched_yield();
        // Updated at each step, so that after a later failure the count still tells how many bytes
        // were accepted.
        if (bytesWritten != nullptr) {
            *bytesWritten = done;
        }
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    SerialPort* port = PortOf(handle);
    if (port == nullptr) {
        return Fail(EBADF);
    }
    // Exclusive use ends with the handle: a pseudo-terminal, whose line outlives this
    // close, would otherwise refuse the next open by anyone but root.
    ::ioctl(port->fd, TIOCNXCL);
    const int result = ::close(port->fd);
    // The handle is gone even when close reports an error, so it must not be closed again.
    delete port;
    return result == 0 ? TRUE : Fail(errno);
}
