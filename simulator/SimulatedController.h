// A controller's bootloader on the far side of a pseudo-terminal. The loader opens the
// terminal's other side as an ordinary serial port; this side records every byte it
// receives, can hold the sender with XOFF and release it with XON, can read at 9600
// baud from a small input buffer that it guards with XOFF and XON, can hang up, and
// sees each open and close of the port.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

class SimulatedController {
public:
    struct Options {
        // Read as a controller at 9600 baud does (960 bytes a second) into an input
        // buffer of this size, sending XOFF near full and XON near empty; 0 reads at once.
        std::size_t pacedBufferBytes = 0;
        // Hang up (close this side) once this many bytes have arrived; 0 never.
        std::size_t hangUpAfterBytes = 0;
        // Send XOFF once this many bytes have arrived; 0 never.
        std::size_t holdAfterBytes = 0;
        // Reboot (forget what was received) whenever the loader closes the port.
        bool rebootWhenClosed = false;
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

    std::string Received() const;
    // Waits until at least `count` bytes have arrived; false on time-out.
    bool WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const;
    int Opens() const { return opens.load(); }
    int Closes() const { return closes.load(); }
    int Reboots() const { return reboots.load(); }
    // Processor time this controller's own thread has used, for benchmarks that measure
    // the loader alone.
    double CpuSeconds() const { return cpuSeconds.load(); }
    // Baud rate of the line when the latest open wrote its first byte.
    unsigned LastSeenBaud() const { return lastBaud.load(); }
    // Forgets what was received, as a controller that has rebooted.
    void Reboot();

private:
    void Run();
    void WriteControl(char c);
    void Deliver(const char* bytes, std::size_t count);
    bool heldOnce = false;

    Options options;
    int master = -1;
    int watch = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::string devicePath;
    std::thread reader;
    std::atomic<bool> stopping{false};
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> reboots{0};
    std::atomic<double> cpuSeconds{0};
    std::atomic<unsigned> lastBaud{0};
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::string received;
    bool hungUp = false;
};
