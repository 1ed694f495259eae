// Opening and closing a serial port by its Windows device name.
#include "../../services/text.h"
#include "port_holders.h"
#include "serial_port_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using serial::DevicePath;
using serial::FailWithLastError;
using serial::PortOf;
using serial::SerialPort;

namespace serial {

std::string DevicePath(const std::wstring& name) {
    const std::wstring prefix = L"\\\\.\\";
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    const std::string device = FileSystemName(name.substr(prefix.size()));
    if (device.empty() || device.front() == '/' || device.find('\0') != std::string::npos) {
        return {};
    }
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

} // namespace serial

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
    // A COM port never echoes; a tty does until it is told otherwise, and whatever the
    // controller sends meanwhile would go straight back to it. So before anything else,
    // even the search for other holders, which takes tens of milliseconds.
    const std::optional<termios> settingsFound = serial::MakeLineRaw(fd);
    const auto refuse = [&](int error) {
        // The port stays another program's: it gets its line back as it had it.
        if (settingsFound) {
            ::tcsetattr(fd, TCSANOW, &*settingsFound);
        }
        ::close(fd);
        SetLastError(static_cast<DWORD>(error));
        return INVALID_HANDLE_VALUE;
    };
    bool exclusiveSet = false;
    if (shareMode == 0) {
        // As on Windows, a port that another program holds is not shared with it: root
        // would otherwise get through the other program's exclusive mode.
        if (serial::HeldElsewhere(fd)) {
            return refuse(EBUSY);
        }
        // TIOCEXCL does not hold back root, so an advisory lock keeps out other loaders too.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
        }
        exclusiveSet = ::ioctl(fd, TIOCEXCL) == 0;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto* port = new SerialPort{fd};
    port->exclusiveSet = exclusiveSet;
    port->pseudoTerminal = serial::IsPseudoTerminal(fd);
    return port;
}

BOOL CloseHandle(HANDLE handle) {
    SerialPort* port = PortOf(handle);
    if (port == nullptr) {
        return FailWithLastError(EBADF);
    }
    // Closing may discard what the driver still holds: let it go out first.
    const BOOL delivered =
        serial::WaitUntilWritten(*port) != FALSE && serial::StaysConnected(*port) != FALSE;
    const DWORD deliveryError = GetLastError();
    // Exclusive use ends with the handle: a pseudo-terminal, whose line outlives this
    // close, would otherwise refuse the next open by anyone but root.
    if (port->exclusiveSet) {
        ::ioctl(port->fd, TIOCNXCL);
    }
    const int result = ::close(port->fd);
    const int closeError = errno;
    delete port;
    if (!delivered) {
        return FailWithLastError(static_cast<int>(deliveryError));
    }
    return result == 0 ? TRUE : FailWithLastError(closeError);
}
