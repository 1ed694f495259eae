// A controller's bootloader at the end of a serial line. By default it sits on the far
// side of a new pseudo-terminal, whose other side the loader opens as an ordinary serial
// port; it can also read an existing serial device, such as a USB gadget's port.
//
// The line carries bytes no faster than its rate into the controller's receive buffer,
// which its firmware drains, perhaps slower than the line. The controller sends XOFF
// when the buffer fills up to a threshold and XON when it has drained to another; a byte
// that arrives at a full buffer is lost and counted. It records every byte it accepted,
// can hold the sender with XOFF and release it with XON, can hang up, and sees each
// open and close of the port.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

class SimulatedController {
public:
    struct Options {
        // An existing serial device to read, such as "/dev/ttyGS0", instead of a new
        // pseudo-terminal. It is set to raw mode.
        std::string device;
        // Bytes a second that the line carries (9600 baud 8N1: 960); 0 takes whatever
        // has arrived at once.
        double lineBytesPerSecond = 0;
        // The receive buffer; 0 for none: every byte is accepted, and no XOFF is sent.
        std::size_t receiveBufferBytes = 0;
        // Bytes a second that the firmware takes out of the receive buffer; 0 as fast as
        // they come.
        double drainBytesPerSecond = 0;
        // XOFF once the buffer holds this many bytes, XON once it is down to this many;
        // 0 means three quarters and one quarter of the buffer.
        std::size_t xoffAtBytes = 0;
        std::size_t xonAtBytes = 0;
        // Hang up (close this side) once this many bytes have arrived; 0 never.
        std::size_t hangUpAfterBytes = 0;
        // Send XOFF once this many bytes have arrived; 0 never.
        std::size_t holdAfterBytes = 0;
        // Reboot (forget what was received) whenever the loader closes the port.
        bool rebootWhenClosed = false;
        // Bytes of text the controller sends as soon as it sees the port opened, at every
        // open. Its new pseudo-terminal then starts with the system's first settings, as
        // a freshly plugged device's port does: echo on, until the loader makes it raw.
        std::size_t talkWhenOpenedBytes = 0;
        // An existing device that hangs up (a USB gadget's port does when the gadget is
        // unbound) is opened again at once for the next bind, and what each bind received
        // is kept apart. Without it, a hang-up ends this controller's reading.
        bool reopenAfterHangUp = false;
        // How long bytes may wait on a busy paced line before this side reads what the
        // line has carried meanwhile, and how long it pauses while the port is closed.
        // Each read spreads its bytes over the line time they took, and an idle line is
        // read the moment bytes come, so a longer period changes only how often this
        // thread wakes: a benchmark that runs a hundred lines at once (SimulatedLines)
        // takes 20 ms, and leaves the processors to the loader it measures.
        std::chrono::milliseconds readPeriod{1};
    };

    SimulatedController();
    explicit SimulatedController(Options options);
    ~SimulatedController();
    SimulatedController(const SimulatedController&) = delete;
    SimulatedController& operator=(const SimulatedController&) = delete;

    // The port name under /dev, such as "pts/3".
    std::wstring PortName() const;
    std::string DevicePath() const { return devicePath; }

    void Hold();    // sends XOFF
    void Release(); // sends XON
    void Send(const std::string& bytes);
    void HangUp();

    // What arrived since the latest bind (or since the start).
    std::string Received() const;
    // With reopenAfterHangUp: what each bind received, in order, the latest last.
    std::vector<std::string> ReceivedByBind() const;
    // Bytes the line has carried from the loader so far, lost ones included: what this
    // side has read, and what the line has had the time to carry of what waits to be
    // read, so that the figure does not depend on when this side's thread last ran.
    std::size_t BytesTaken() const;
    // Bytes that arrived while the receive buffer was full.
    std::size_t BytesLost() const { return lost.load(); }
    // Seconds during which the line was carrying bytes.
    double LineBusySeconds() const { return lineBusySeconds.load(); }
    // When this side took in the first byte it accepted, and the latest: a benchmark's
    // line time, read after the fact. Both are the clock's epoch until a byte comes.
    std::chrono::steady_clock::time_point FirstByteAt() const;
    std::chrono::steady_clock::time_point LatestByteAt() const;
    // Waits until at least `count` bytes have arrived; false on time-out.
    bool WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const;
    // True once the line has hung up: this side hung up, or the device went away and is
    // not to be opened again.
    bool HungUp() const;
    // True once the port is closed again and every byte written before the close has
    // been read: what this controller received is then all it will get of that open.
    bool PortClosedAndAllRead() const { return closedAndAllRead.load(); }
    int Opens() const { return opens.load(); }
    int Closes() const { return closes.load(); }
    int Reboots() const { return reboots.load(); }
    // Processor time the thread that serves this line has used (shared by every line of
    // a SimulatedLines), for benchmarks that measure the loader alone.
    double CpuSeconds() const { return cpuSeconds.load(); }
    // Baud rate of the line when the latest open wrote its first byte.
    unsigned LastSeenBaud() const { return lastBaud.load(); }
    // Baud rate of the line as its settings are now: the loader has set its port up once
    // this reads the rate it asks for. 0 while the line is gone.
    unsigned LineBaud() const;
    // Forgets what was received, as a controller that has rebooted.
    void Reboot();

private:
    friend class SimulatedLines;
    // A controller on a pseudo-terminal of its own whose passes SimulatedLines makes,
    // watching its opens and closes, on a thread it shares with other lines.
    SimulatedController(Options options, bool ownThread);

    // One pass over the line: what it waits for, at most how long, the room the line
    // has carried for, and how long to pause after it (while the port is closed).
    struct Pass {
        pollfd line{};
        int timeoutMilliseconds = 0;
        std::size_t room = 0;
        std::chrono::milliseconds pause{};
    };
    void Run();
    static void TakeRealTimePriority();
    void StartServing();
    // False once the line is gone.
    bool StartPass(Pass& pass);
    bool FinishPass(Pass& pass, short revents);
    // The steps of one pass, on the thread that serves this line.
    void CountCpuTime();
    // The line's unused time in bytes; `waiting` is what the terminal holds for this side.
    double CountLineTime(int fd, int& waiting);
    int PollMilliseconds(int waiting, bool wantInput) const;
    void CountOpensAndCloses();
    void TakeOpenOrClose(std::uint32_t mask);
    void ReadFromLine(int fd, std::size_t room);
    void RebootOnceClosedAndRead(int fd);
    void WriteControl(char c);
    using Clock = std::chrono::steady_clock;
    void Deliver(const char* bytes, std::size_t count, Clock::time_point now);
    void DrainUntil(Clock::time_point until);
    void GuardBuffer();
    void Accept(const char* bytes, std::size_t count);
    void OpenDevice();
    void Talk();
    bool OpenForNextBind();
    bool heldOnce = false;

    Options options;
    // This side of the line: a new pseudo-terminal's controlling side, or the serial
    // device it was given (such as a USB gadget's port).
    int lineFd = -1;
    int watch = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::string devicePath;
    std::thread reader;
    std::atomic<bool> stopping{false};
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<bool> closedAndAllRead{true};
    std::atomic<int> reboots{0};
    std::atomic<double> cpuSeconds{0};
    std::atomic<unsigned> lastBaud{0};
    std::atomic<std::size_t> taken{0};
    std::atomic<std::size_t> lost{0};
    std::atomic<double> lineBusySeconds{0};
    // The receive buffer, the reader thread's own: bytes in it, the firmware's unused
    // time in bytes, how far its draining has been counted, and whether XOFF is out.
    std::size_t buffered = 0;
    double drainCredit = 0;
    Clock::time_point drainedUntil{};
    bool sentXoff = false;
    // The reader thread's own: whether the next byte is the first of an open, whether a
    // reboot waits for the close, and when the last pass began.
    bool firstByteOfOpen = false;
    bool rebootPending = false;
    Clock::time_point lastPass{};
    static constexpr std::size_t ReadChunkBytes = 4096;
    // The line's unused time in bytes, and when the reader thread last counted it.
    double lineCredit = 0;
    std::chrono::steady_clock::time_point lineCountedAt{};
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::string received;
    Clock::time_point firstByteAt{};
    Clock::time_point latestByteAt{};
    std::vector<std::string> endedBinds;
    bool hungUp = false;
};
