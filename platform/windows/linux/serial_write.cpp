// Writing to a serial port as a synchronous COM port write does: the call returns once
// the bytes have left the driver, with XON/XOFF flow control on sending.
#include "serial_port_handle.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

using serial::Clock;
using serial::FailWithLastError;
using serial::PortOf;
using serial::SerialPort;
using namespace std::chrono_literals;

namespace {

// How often a wait wakes to ask whether the write is still wanted.
constexpr auto CheckInterval = 250ms;
// On a pseudo-terminal the next record is handed over this long before the line has
// carried the one before, so that the line never idles between records even when this
// thread wakes late.
constexpr auto HandOverAhead = 25ms;
// A write returns a little after the line has carried the bytes before it, so that the
// far side has surely taken them even when the kernel was slow to pass them on (as on a
// loaded machine): this long, but at most this share of the new bytes' own line time,
// so that they are still on their way when the next write comes and the line never idles.
constexpr auto CarriedMargin = 30ms;
constexpr double CarriedMarginShare = 0.8;
// Polling period while a driver's output queue drains.
constexpr auto DrainPoll = 1ms;
// A USB serial driver completes the writes of a device that has gone as if they had been
// carried, until it notices the disconnect and hangs the port up (within a tenth of a
// second, as measured): before a close, the port is watched this long after its queue
// has drained.
constexpr auto HangUpNoticed = 500ms;

thread_local std::function<bool()> writeWaitCheck;
std::atomic<double> lineRateScale{1.0};

bool StillWanted() {
    return !writeWaitCheck || writeWaitCheck();
}

// Reads what the other side sent and keeps the XON/XOFF state. False on a hang-up, with
// errno set.
bool TakeInput(SerialPort& port) {
    char input[256];
    const ssize_t n = ::read(port.fd, input, sizeof input);
    if (n < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (n == 0) {
        errno = EIO; // readable but nothing there: hung up
        return false;
    }
    if (!port.outX) {
        return true;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (input[i] == port.xoffChar) {
            port.heldByXoff = true;
        } else if (input[i] == port.xonChar) {
            port.heldByXoff = false;
        }
    }
    return true;
}

enum class Until { Writable, Time, Drained };

// Waits for `what`, taking input (XON/XOFF) and noticing a hang-up meanwhile. Writable
// also waits out an XOFF. Returns FALSE with the error on a hang-up or when the caller's
// check says the write is no longer wanted.
BOOL Wait(SerialPort& port, Until what, Clock::time_point until = {}) {
    for (;;) {
        if (!StillWanted()) {
            return FailWithLastError(ECANCELED);
        }
        const auto now = Clock::now();
        Clock::duration timeout = CheckInterval;
        short events = POLLIN;
        if (what == Until::Writable) {
            if (!port.heldByXoff) {
                events |= POLLOUT;
            }
        } else if (what == Until::Time) {
            if (now >= until) {
                return TRUE;
            }
            timeout = std::min(timeout, until - now);
        } else {
            // A port that hung up fails both: what was written may never have left.
            int queued = 0;
            if (::ioctl(port.fd, TIOCOUTQ, &queued) != 0) {
                return FailWithLastError(errno);
            }
            if (queued == 0) {
                // What the transmitter itself still holds.
                if (::tcdrain(port.fd) == 0) {
                    return TRUE;
                }
                if (errno == EINTR) {
                    continue;
                }
                return FailWithLastError(errno);
            }
            timeout = DrainPoll;
        }
        pollfd p{port.fd, events, 0};
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
        const timespec wait{static_cast<time_t>(nanoseconds.count() / 1'000'000'000),
                            static_cast<long>(nanoseconds.count() % 1'000'000'000)};
        const int ready = ::ppoll(&p, 1, &wait, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FailWithLastError(errno);
        }
        if ((p.revents & POLLIN) != 0 && !TakeInput(port)) {
            return FailWithLastError(errno);
        }
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return FailWithLastError(EIO);
        }
        if (what == Until::Writable && !port.heldByXoff && (p.revents & POLLOUT) != 0) {
            return TRUE;
        }
    }
}

Clock::duration LineTime(const SerialPort& port, std::size_t bytes) {
    const double seconds =
        static_cast<double>(bytes) / (port.lineBytesPerSecond * lineRateScale.load());
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

bool serial::IsPseudoTerminalDevice(const struct stat& st) {
    // Unix 98 pseudo-terminal slaves have majors 136 to 143.
    return S_ISCHR(st.st_mode) && ::major(st.st_rdev) >= 136 && ::major(st.st_rdev) <= 143;
}

bool serial::IsPseudoTerminal(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && IsPseudoTerminalDevice(st);
}

BOOL serial::WaitUntilWritten(SerialPort& port) {
    if (port.pseudoTerminal) {
        return Wait(port, Until::Time, port.lineFreeAt + CarriedMargin);
    }
    return Wait(port, Until::Drained);
}

BOOL serial::StaysConnected(SerialPort& port) {
    if (port.pseudoTerminal) {
        return TRUE;
    }
    return Wait(port, Until::Time, Clock::now() + HangUpNoticed);
}

void SetWriteWaitCheck(std::function<bool()> stillWanted) {
    writeWaitCheck = std::move(stillWanted);
}

void SetLineRateScaleForTesting(double scale) {
    lineRateScale.store(scale > 0 ? scale : 1.0);
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               void* /*overlapped*/) {
    SerialPort* port = PortOf(handle);
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    if (port == nullptr || (buffer == nullptr && bytesToWrite > 0)) {
        return FailWithLastError(EBADF);
    }
    // The waits below are ours: the descriptor itself never blocks.
    const int flags = ::fcntl(port->fd, F_GETFL);
    if ((flags & O_NONBLOCK) == 0) {
        ::fcntl(port->fd, F_SETFL, flags | O_NONBLOCK);
    }

    // What the line was still to carry before this buffer.
    const Clock::time_point carriedBefore = port->lineFreeAt;
    if (port->pseudoTerminal && Wait(*port, Until::Time, carriedBefore - HandOverAhead) == FALSE) {
        return FALSE;
    }

    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < bytesToWrite) {
        if (Wait(*port, Until::Writable) == FALSE) {
            return FALSE;
        }
        const ssize_t n = ::write(port->fd, bytes + done, bytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return FailWithLastError(errno);
        }
        if (n == 0) {
            break; // the driver took nothing: the caller sees the short count
        }
        if (port->pseudoTerminal) {
            port->lineFreeAt = std::max(port->lineFreeAt, Clock::now()) +
                               LineTime(*port, static_cast<std::size_t>(n));
        }
        done += static_cast<DWORD>(n);
        if (bytesWritten != nullptr) {
            *bytesWritten = done;
        }
    }

    // Synchronous: return once what was written has left the driver. A pseudo-terminal
    // keeps the newest buffer on the line, at most one record ahead of what it carried.
    if (port->pseudoTerminal) {
        const auto ownLineTime =
            std::chrono::duration_cast<Clock::duration>(LineTime(*port, done) * CarriedMarginShare);
        const Clock::duration margin = std::min<Clock::duration>(CarriedMargin, ownLineTime);
        return Wait(*port, Until::Time, std::max(carriedBefore, Clock::now()) + margin);
    }
    return Wait(*port, Until::Drained);
}
