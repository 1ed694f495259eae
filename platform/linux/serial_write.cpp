// Writing to a serial port, with XON/XOFF flow control on sending.
#include "serial_port_handle.h"

#include <cerrno>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

using serial::Fail;
using serial::PortOf;
using serial::SerialPort;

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
        if (bytesWritten != nullptr) {
            *bytesWritten = done;
        }
    }
    return TRUE;
}
