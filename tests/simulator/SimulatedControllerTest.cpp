// The simulated controller on an existing device that hangs up, as a USB gadget's port
// does when the gadget is unbound: the device here is the terminal side of a
// pseudo-terminal whose other side the test holds.
#include "simulator/SimulatedController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Waits up to a generous limit for `condition`.
template <typename Condition> bool WaitFor(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A pseudo-terminal: the test writes into `master`; the controller opens `device`.
class Terminal {
public:
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        device = ::ptsname(master);
    }
    ~Terminal() { CloseMaster(); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void Write(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Ends the terminal: its device side hangs up for good.
    void CloseMaster() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }

    int master = -1;
    std::string device;
};

SimulatedController::Options OnDevice(const std::string& device, bool reopen) {
    SimulatedController::Options options;
    options.device = device;
    options.reopenAfterHangUp = reopen;
    return options;
}

} // namespace

TEST(SimulatedControllerOnADevice, StopsReadingWhenTheDeviceGoesAway) {
    Terminal terminal;
    SimulatedController controller(OnDevice(terminal.device, false));
    terminal.Write("first bind\n");
    ASSERT_TRUE(controller.WaitForBytes(11, 30s));

    terminal.CloseMaster();

    EXPECT_TRUE(WaitFor([&] { return controller.HungUp(); }));
    EXPECT_FALSE(controller.WaitForBytes(12, 30s));
    EXPECT_EQ(controller.Received(), "first bind\n");
}

TEST(SimulatedControllerOnADevice, OpensTheDeviceAgainAndKeepsEachBindApart) {
    Terminal terminal;
    SimulatedController controller(OnDevice(terminal.device, true));
    terminal.Write("first bind\n");
    ASSERT_TRUE(controller.WaitForBytes(11, 30s));

    // A hang-up of the device side alone, as an unbind does; the device stays.
    const int device = ::open(terminal.device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(device, 0);
    if (::ioctl(device, TIOCVHANGUP) != 0) {
        ::close(device);
        GTEST_SKIP() << "hanging up a terminal needs CAP_SYS_ADMIN";
    }
    ::close(device);
    ASSERT_TRUE(WaitFor([&] { return controller.ReceivedByBind().size() == 2; }));
    terminal.Write("second\n");
    ASSERT_TRUE(controller.WaitForBytes(7, 30s));

    EXPECT_FALSE(controller.HungUp());
    EXPECT_EQ(controller.ReceivedByBind(), (std::vector<std::string>{"first bind\n", "second\n"}));
    EXPECT_EQ(controller.Received(), "second\n");
}
