// Many simulated controllers on one thread: each line gets exactly what was written to
// its own port, at its line's pace, and sees its own opens and closes.
#include "simulator/SimulatedLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Opens the loader's side of `line` in raw mode, writes `bytes` and closes it.
void WriteThroughPort(const SimulatedController& line, const std::string& bytes) {
    const int fd = ::open(line.DevicePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

} // namespace

TEST(SimulatedLines, EachLineGetsExactlyItsOwnBytesAndItsOwnOpensAndCloses) {
    SimulatedController::Options options;
    options.lineBytesPerSecond = 960;
    options.receiveBufferBytes = 512;
    options.readPeriod = 20ms;
    SimulatedLines lines(3, options);
    const std::string bytes[3] = {std::string(200, 'a'), std::string(100, 'b'), "c"};
    const auto written = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < 3; ++i) {
        WriteThroughPort(lines[i], bytes[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(lines[i].WaitForBytes(bytes[i].size(), 30s)) << "line " << i;
    }
    // Closed and read: nothing more comes.
    for (int wait = 0;
         wait < 3000 && !(lines[0].PortClosedAndAllRead() && lines[1].PortClosedAndAllRead() &&
                          lines[2].PortClosedAndAllRead());
         ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].Received(), bytes[i]) << "line " << i;
        EXPECT_EQ(lines[i].BytesLost(), 0u);
        EXPECT_EQ(lines[i].Opens(), 1);
        EXPECT_EQ(lines[i].Closes(), 1);
    }
    // No faster than the line, however late the thread that serves the lines reads: an
    // idle line has saved up at most the terminal's 30 ms and one read period of line
    // time when the bytes come, and each further byte takes its own line time:
    // (200 - 48) / 960 s is 158.3 ms.
    EXPECT_GE(lines[0].LatestByteAt() - written, 158ms);
}
