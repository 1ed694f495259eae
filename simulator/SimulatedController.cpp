#include "SimulatedController.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr char Xon = 0x11;
constexpr char Xoff = 0x13;
constexpr double BytesPerSecond = 960.0;

unsigned BaudOf(speed_t speed) {
    switch (speed) {
    case B1200:
        return 1200;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}
} // namespace

SimulatedController::SimulatedController() : SimulatedController(Options{}) {}

SimulatedController::SimulatedController(Options opts) : options(opts) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    devicePath = ::ptsname(master);
    // Until the loader sets its own line settings, the line must not echo what this
    // side sends back to it.
    termios tio{};
    ::tcgetattr(master, &tio);
    ::cfmakeraw(&tio);
    ::cfsetospeed(&tio, B1200);
    ::cfsetispeed(&tio, B1200);
    ::tcsetattr(master, TCSANOW, &tio);
    watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(watch, devicePath.c_str(), IN_OPEN | IN_CLOSE);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];
    reader = std::thread([this] { Run(); });
}

SimulatedController::~SimulatedController() {
    stopping = true;
    const char wake = 0;
    (void)!::write(wakeWrite, &wake, 1);
    reader.join();
    HangUp();
    ::close(watch);
    ::close(wakeRead);
    ::close(wakeWrite);
}

std::wstring SimulatedController::PortName() const {
    const std::string name = devicePath.substr(std::string("/dev/").size());
    return std::wstring(name.begin(), name.end());
}

void SimulatedController::WriteControl(char c) {
    std::lock_guard lock(mutex);
    if (master >= 0) {
        (void)!::write(master, &c, 1);
    }
}

void SimulatedController::Hold() {
    WriteControl(Xoff);
}
void SimulatedController::Release() {
    WriteControl(Xon);
}

void SimulatedController::Send(const std::string& bytes) {
    std::lock_guard lock(mutex);
    if (master >= 0) {
        (void)!::write(master, bytes.data(), bytes.size());
    }
}

void SimulatedController::HangUp() {
    std::lock_guard lock(mutex);
    if (master >= 0) {
        ::close(master);
        master = -1;
        hungUp = true;
    }
}

std::string SimulatedController::Received() const {
    std::lock_guard lock(mutex);
    return received;
}

void SimulatedController::Reboot() {
    std::lock_guard lock(mutex);
    received.clear();
}

bool SimulatedController::WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, timeout, [&] { return received.size() >= count || hungUp; }) &&
           received.size() >= count;
}

void SimulatedController::Deliver(const char* bytes, std::size_t count) {
    std::size_t total;
    {
        std::lock_guard lock(mutex);
        received.append(bytes, count);
        total = received.size();
    }
    arrived.notify_all();
    if (options.holdAfterBytes != 0 && !heldOnce && total >= options.holdAfterBytes) {
        heldOnce = true;
        Hold();
    }
    if (options.hangUpAfterBytes != 0 && total >= options.hangUpAfterBytes) {
        HangUp();
        arrived.notify_all();
    }
}

void SimulatedController::Run() {
    using Clock = std::chrono::steady_clock;
    const bool paced = options.pacedBufferBytes > 0;
    // Paced: what the loader has sent and the controller has not yet taken in, as on a
    // line at 9600 baud into a small input buffer.
    std::string inFlight;
    double credit = 0;
    bool sentXoff = false;
    bool firstByteOfOpen = false;
    bool rebootPending = false;
    auto last = Clock::now();
    char bytes[4096];

    while (!stopping) {
        int fd;
        {
            std::lock_guard lock(mutex);
            fd = master;
        }
        if (fd < 0) {
            break;
        }
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
        pollfd fds[3] = {{wakeRead, POLLIN, 0}, {watch, POLLIN, 0}, {fd, POLLIN, 0}};
        ::poll(fds, 3, paced ? 5 : 50);
        if ((fds[2].revents & POLLHUP) && !(fds[2].revents & POLLIN)) {
            // The port is closed on the loader's side: nothing to read until it opens again.
            ::usleep(1000);
        }

        if (fds[1].revents & POLLIN) {
            alignas(inotify_event) char events[1024];
            const ssize_t n = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_OPEN) {
                    ++opens;
                    firstByteOfOpen = true;
                }
                if (event->mask & IN_CLOSE) {
                    ++closes;
                    rebootPending = options.rebootWhenClosed;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }

        if (fds[2].revents & POLLIN) {
            const ssize_t n = ::read(fd, bytes, sizeof bytes);
            if (n > 0) {
                if (firstByteOfOpen) {
                    termios tio{};
                    ::tcgetattr(fd, &tio);
                    lastBaud = BaudOf(::cfgetospeed(&tio));
                    firstByteOfOpen = false;
                }
                if (paced) {
                    inFlight.append(bytes, static_cast<std::size_t>(n));
                } else {
                    Deliver(bytes, static_cast<std::size_t>(n));
                }
            }
        }

        if (paced) {
            const auto now = Clock::now();
            credit += std::chrono::duration<double>(now - last).count() * BytesPerSecond;
            last = now;
            const std::size_t take = std::min(inFlight.size(), static_cast<std::size_t>(credit));
            if (take > 0) {
                Deliver(inFlight.data(), take);
                inFlight.erase(0, take);
                credit -= static_cast<double>(take);
            }
            if (inFlight.empty()) {
                credit = std::min(credit, 1.0); // an idle line saves up no time
            }
        }
        // Once the port is closed and the last byte is in, the controller reboots.
        if (rebootPending && inFlight.empty() && Opens() == Closes()) {
            rebootPending = false;
            Reboot();
            ++reboots;
        }
        if (paced) {
            const std::size_t capacity = options.pacedBufferBytes;
            if (!sentXoff && inFlight.size() >= capacity - capacity / 4) {
                WriteControl(Xoff);
                sentXoff = true;
            } else if (sentXoff && inFlight.size() <= capacity / 4) {
                WriteControl(Xon);
                sentXoff = false;
            }
        }
    }
}
