#include "SimulatedController.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The longest the kernel may take, on a busy machine, to pass written bytes through a
// pseudo-terminal; the line does not lose that time.
constexpr double TransportDelay = 0.030;
constexpr char Xon = 0x11;
constexpr char Xoff = 0x13;

// Until the loader sets its own line settings, the line must not echo what this side
// sends back to it; a controller that talks as the port opens leaves the system's first
// settings, echo on, as a freshly plugged device's port has them.
void SetLine(int fd, bool raw, bool pseudoTerminal) {
    termios tio{};
    ::tcgetattr(fd, &tio);
    if (raw) {
        ::cfmakeraw(&tio);
    }
    if (pseudoTerminal) {
        ::cfsetospeed(&tio, B1200);
        ::cfsetispeed(&tio, B1200);
    }
    ::tcsetattr(fd, TCSANOW, &tio);
}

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

SimulatedController::SimulatedController(Options opts) : SimulatedController(opts, true) {}

SimulatedController::SimulatedController(Options opts, bool ownThread) : options(opts) {
    if (options.device.empty()) {
        lineFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (lineFd < 0 || ::grantpt(lineFd) != 0 || ::unlockpt(lineFd) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        devicePath = ::ptsname(lineFd);
    } else {
        OpenDevice();
    }
    SetLine(lineFd, options.talkWhenOpenedBytes == 0, options.device.empty());
    if (!ownThread) {
        return; // served by SimulatedLines, which watches the opens and closes
    }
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
    if (reader.joinable()) {
        stopping = true;
        const char wake = 0;
        (void)!::write(wakeWrite, &wake, 1);
        reader.join();
        ::close(watch);
        ::close(wakeRead);
        ::close(wakeWrite);
    }
    HangUp();
}

void SimulatedController::OpenDevice() {
    lineFd = ::open(options.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (lineFd < 0) {
        throw std::runtime_error("cannot open " + options.device);
    }
    devicePath = options.device;
}

// The device hung up. Bytes that reach a gadget's port while nobody holds it open are
// dropped, so the next bind finds it open again at once.
bool SimulatedController::OpenForNextBind() {
    {
        std::lock_guard lock(mutex);
        ::close(lineFd);
        lineFd = -1;
        if (!options.reopenAfterHangUp) {
            hungUp = true;
        }
    }
    arrived.notify_all();
    if (!options.reopenAfterHangUp) {
        return false;
    }
    while (!stopping) {
        // A gadget that is not bound opens at once and hangs up again at once: without a
        // pause this real-time thread would spin and starve the rest of the machine.
        ::usleep(10'000);
        const int fd = ::open(options.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            SetLine(fd, true, false);
            std::lock_guard lock(mutex);
            lineFd = fd;
            endedBinds.push_back(std::move(received));
            received.clear();
            buffered = 0;
            sentXoff = false;
            return true;
        }
    }
    return false;
}

std::wstring SimulatedController::PortName() const {
    const std::string prefix = "/dev/";
    const std::string name =
        devicePath.rfind(prefix, 0) == 0 ? devicePath.substr(prefix.size()) : devicePath;
    return std::wstring(name.begin(), name.end());
}

void SimulatedController::WriteControl(char c) {
    std::lock_guard lock(mutex);
    if (lineFd >= 0) {
        (void)!::write(lineFd, &c, 1);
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
    if (lineFd >= 0) {
        (void)!::write(lineFd, bytes.data(), bytes.size());
    }
}

// Lines of text, none of them XON or XOFF, that a controller might say at start-up.
void SimulatedController::Talk() {
    std::string text;
    for (int number = 0; text.size() < options.talkWhenOpenedBytes; ++number) {
        text += "controller says " + std::to_string(number) + "\n";
    }
    text.resize(options.talkWhenOpenedBytes);
    Send(text);
}

void SimulatedController::HangUp() {
    std::lock_guard lock(mutex);
    if (lineFd >= 0) {
        ::close(lineFd);
        lineFd = -1;
        hungUp = true;
    }
}

bool SimulatedController::HungUp() const {
    std::lock_guard lock(mutex);
    return hungUp;
}

std::vector<std::string> SimulatedController::ReceivedByBind() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> binds = endedBinds;
    binds.push_back(received);
    return binds;
}

std::size_t SimulatedController::BytesTaken() const {
    std::lock_guard lock(mutex);
    if (options.lineBytesPerSecond <= 0 || lineFd < 0) {
        return taken.load();
    }
    int waiting = 0;
    ::ioctl(lineFd, FIONREAD, &waiting);
    const double since =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lineCountedAt).count();
    const double carried = std::max(0.0, lineCredit + since * options.lineBytesPerSecond);
    return taken.load() +
           std::min(static_cast<std::size_t>(waiting), static_cast<std::size_t>(carried));
}

unsigned SimulatedController::LineBaud() const {
    std::lock_guard lock(mutex);
    termios tio{};
    if (lineFd < 0 || ::tcgetattr(lineFd, &tio) != 0) {
        return 0;
    }
    return BaudOf(::cfgetospeed(&tio));
}

std::string SimulatedController::Received() const {
    std::lock_guard lock(mutex);
    return received;
}

std::chrono::steady_clock::time_point SimulatedController::FirstByteAt() const {
    std::lock_guard lock(mutex);
    return firstByteAt;
}

std::chrono::steady_clock::time_point SimulatedController::LatestByteAt() const {
    std::lock_guard lock(mutex);
    return latestByteAt;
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

// Bytes the line has carried, which came in over the line time they take up to `now`:
// into the receive buffer in small steps, so that the firmware drains it meanwhile and
// the XOFF goes out as the buffer fills; a byte that finds the buffer full is lost.
void SimulatedController::Deliver(const char* bytes, std::size_t count, Clock::time_point now) {
    if (options.receiveBufferBytes == 0) {
        Accept(bytes, count);
        return;
    }
    const double rate = options.lineBytesPerSecond;
    const auto lineTime = [rate](std::size_t n) {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(rate > 0 ? static_cast<double>(n) / rate : 0.0));
    };
    const Clock::time_point start = std::max(drainedUntil, now - lineTime(count));
    constexpr std::size_t Step = 8;
    for (std::size_t at = 0; at < count; at += Step) {
        const std::size_t n = std::min(Step, count - at);
        DrainUntil(start + lineTime(at + n));
        const std::size_t room = options.receiveBufferBytes - buffered;
        const std::size_t accepted = std::min(room, n);
        buffered += accepted;
        lost += n - accepted;
        Accept(bytes + at, accepted);
        GuardBuffer();
    }
}

// The firmware takes bytes out of the receive buffer up to `until`.
void SimulatedController::DrainUntil(Clock::time_point until) {
    if (until <= drainedUntil) {
        return;
    }
    const double seconds = std::chrono::duration<double>(until - drainedUntil).count();
    drainedUntil = until;
    if (options.drainBytesPerSecond <= 0) {
        buffered = 0;
        return;
    }
    drainCredit += seconds * options.drainBytesPerSecond;
    const std::size_t drained = std::min(buffered, static_cast<std::size_t>(drainCredit));
    buffered -= drained;
    drainCredit -= static_cast<double>(drained);
    if (buffered == 0) {
        drainCredit = std::min(drainCredit, 1.0); // an idle firmware saves up no time
    }
}

// XOFF when the buffer has filled up to its mark, XON when it has drained to the other.
void SimulatedController::GuardBuffer() {
    const std::size_t capacity = options.receiveBufferBytes;
    const std::size_t xoffAt =
        options.xoffAtBytes != 0 ? options.xoffAtBytes : capacity - capacity / 4;
    const std::size_t xonAt = options.xonAtBytes != 0 ? options.xonAtBytes : capacity / 4;
    if (!sentXoff && buffered >= xoffAt) {
        WriteControl(Xoff);
        sentXoff = true;
    } else if (sentXoff && buffered <= xonAt) {
        WriteControl(Xon);
        sentXoff = false;
    }
}

void SimulatedController::Accept(const char* bytes, std::size_t count) {
    std::size_t total;
    {
        std::lock_guard lock(mutex);
        received.append(bytes, count);
        total = received.size();
        if (count > 0) {
            latestByteAt = Clock::now();
            firstByteAt = firstByteAt == Clock::time_point{} ? latestByteAt : firstByteAt;
        }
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
    // A controller runs on hardware of its own: where the system allows it, this thread
    // takes real-time priority, so that other work on a busy machine does not stall it.
    TakeRealTimePriority();
    StartServing();
    Pass pass;
    while (!stopping && StartPass(pass)) {
        pollfd fds[3] = {{wakeRead, POLLIN, 0}, {watch, POLLIN, 0}, pass.line};
        ::poll(fds, 3, pass.timeoutMilliseconds);
        if (fds[1].revents & POLLIN) {
            CountOpensAndCloses();
        }
        if (!FinishPass(pass, fds[2].revents)) {
            break;
        }
        if (pass.pause.count() > 0) {
            std::this_thread::sleep_for(pass.pause);
        }
    }
}

void SimulatedController::TakeRealTimePriority() {
    sched_param priority{};
    priority.sched_priority = 1;
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority);
}

// The line's time counts from here: a thread that was slow to start does not make the
// line seem to have carried bytes meanwhile.
void SimulatedController::StartServing() {
    drainedUntil = Clock::now();
    lastPass = Clock::now();
}

bool SimulatedController::StartPass(Pass& pass) {
    int fd;
    {
        std::lock_guard lock(mutex);
        fd = lineFd;
    }
    if (fd < 0) {
        return false;
    }
    CountCpuTime();
    // Read only what the line has had the time to carry; the rest waits in the
    // terminal, as it would in the sender's driver.
    int waiting = 0;
    pass.room = options.lineBytesPerSecond > 0
                    ? std::min(ReadChunkBytes, static_cast<std::size_t>(CountLineTime(fd, waiting)))
                    : ReadChunkBytes;
    pass.line = {fd, short(pass.room > 0 ? POLLIN : 0), 0};
    pass.timeoutMilliseconds = PollMilliseconds(waiting, pass.room > 0);
    pass.pause = {};
    return true;
}

bool SimulatedController::FinishPass(Pass& pass, short revents) {
    const int fd = pass.line.fd;
    if (!options.device.empty() && (revents & (POLLHUP | POLLERR)) != 0) {
        // A device's line hangs up only when it goes away; a hung-up descriptor
        // would otherwise read as ready for ever.
        return OpenForNextBind();
    }
    if ((revents & POLLHUP) && !(revents & POLLIN)) {
        // The port is closed on the loader's side: nothing to read until it opens again.
        pass.pause = options.readPeriod;
    }
    if (pass.room > 0 && (revents & POLLIN)) {
        ReadFromLine(fd, pass.room);
    }
    RebootOnceClosedAndRead(fd);
    if (options.receiveBufferBytes > 0) {
        DrainUntil(Clock::now());
        GuardBuffer();
    }
    return true;
}

void SimulatedController::CountCpuTime() {
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
}

// How long one pass waits. A line with bytes waiting carries them meanwhile, and an idle
// line that may take a byte wakes this side as one comes: both wait a read period. An
// idle line owes its next byte within a millisecond, and a firmware that drains slower
// than the line sends its XON as soon as the buffer is down to its mark.
int SimulatedController::PollMilliseconds(int waiting, bool wantInput) const {
    const bool paced = options.lineBytesPerSecond > 0;
    if (!paced && options.receiveBufferBytes == 0) {
        return 50;
    }
    const bool slowFirmware = options.receiveBufferBytes > 0 && options.drainBytesPerSecond > 0;
    if (paced && !slowFirmware && (waiting > 0 || wantInput)) {
        return static_cast<int>(options.readPeriod.count());
    }
    return 1;
}

double SimulatedController::CountLineTime(int fd, int& waiting) {
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - lastPass).count();
    lastPass = now;
    waiting = 0;
    ::ioctl(fd, FIONREAD, &waiting);
    std::lock_guard lock(mutex);
    lineCredit += elapsed * options.lineBytesPerSecond;
    if (waiting == 0) {
        // An idle line saves up no time, beyond what covers the terminal's own delay in
        // passing on bytes that were already written.
        lineCredit = std::min(lineCredit, options.lineBytesPerSecond * TransportDelay);
    } else {
        lineBusySeconds = lineBusySeconds.load() + elapsed;
    }
    lineCountedAt = now;
    return lineCredit;
}

void SimulatedController::CountOpensAndCloses() {
    alignas(inotify_event) char events[1024];
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        TakeOpenOrClose(event->mask);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
}

void SimulatedController::TakeOpenOrClose(std::uint32_t mask) {
    if (mask & IN_OPEN) {
        ++opens;
        closedAndAllRead = false;
        firstByteOfOpen = true;
        if (options.talkWhenOpenedBytes > 0) {
            // A device learns of the open a USB frame or more later. This thread may
            // run at real-time priority and preempt the opening thread, which on a
            // busy machine may then wait some milliseconds for its turn; the loader's
            // search for other holders of the port takes longer than this wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            Talk();
        }
    }
    if (mask & IN_CLOSE) {
        ++closes;
        rebootPending = options.rebootWhenClosed;
    }
}

void SimulatedController::ReadFromLine(int fd, std::size_t room) {
    char bytes[ReadChunkBytes];
    const ssize_t n = ::read(fd, bytes, room);
    if (n <= 0) {
        return;
    }
    if (firstByteOfOpen) {
        termios tio{};
        ::tcgetattr(fd, &tio);
        lastBaud = BaudOf(::cfgetospeed(&tio));
        firstByteOfOpen = false;
    }
    {
        // Off the line: counted with the line's time in one step.
        std::lock_guard lock(mutex);
        if (options.lineBytesPerSecond > 0) {
            lineCredit -= static_cast<double>(n);
        }
        taken += static_cast<std::size_t>(n);
    }
    Deliver(bytes, static_cast<std::size_t>(n), Clock::now());
}

// Once the port is closed and the last byte is in, the controller reboots.
void SimulatedController::RebootOnceClosedAndRead(int fd) {
    int waiting = 0;
    ::ioctl(fd, FIONREAD, &waiting);
    closedAndAllRead = waiting == 0 && Opens() == Closes();
    if (rebootPending && closedAndAllRead) {
        rebootPending = false;
        Reboot();
        ++reboots;
    }
}
