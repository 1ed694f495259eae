// Opening the controller's port when another program holds it, when the user may not
// use it, or when it has gone: the port stays unopened, and the message says what to do.
#include "../../platform/services/text.h"
#include "../../platform/windows/message_box.h"
#include "../../programming/PortChannel.h"
#include "simulator/SimulatedController.h"
#include "support/LoaderTest.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

class PortOpenFailure : public LoaderTest {
protected:
    // Opens `port` as the transfer does; returns the one message shown, or "opened".
    std::wstring OpenMessage(const std::wstring& port) {
        ForgetMessageBoxes();
        PortChannel channel{port};
        if (OpenControllerPort(channel)) {
            CloseControllerPort(channel);
            return L"opened";
        }
        const auto boxes = MessageBoxes();
        return boxes.size() == 1 ? boxes[0] : L"";
    }
};

std::wstring Wide(const std::string& text) {
    return WidenAnsi(text);
}

// Another program, `sleep`, with the port open as descriptor `portFd` (its standard input
// unless told), and /dev/null on every descriptor from 3 to the port's.
class OtherHolder {
public:
    explicit OtherHolder(const std::string& device, int portFd = 0) : fd(portFd) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int other = 3; other < portFd; ++other) {
            posix_spawn_file_actions_addopen(&actions, other, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, portFd, device.c_str(), O_RDWR | O_NOCTTY, 0);
        char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
        if (posix_spawnp(&pid, "sleep", &actions, nullptr, argv, environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // Ready once the child runs `sleep` with the port open.
        if (pid > 0) {
            WaitUntil([&] { return Holds(device); });
        }
    }
    ~OtherHolder() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid; }

private:
    bool Holds(const std::string& device) const {
        const std::string process = "/proc/" + std::to_string(pid);
        std::string command;
        std::getline(std::ifstream(process + "/comm"), command);
        char target[256] = {};
        const std::string link = process + "/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        return command == "sleep" && length > 0 &&
               device == std::string(target, static_cast<std::size_t>(length));
    }
    int fd;
    pid_t pid = -1;
};

} // namespace

// The line's local modes, as another program may rely on them.
tcflag_t LocalModes(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::close(fd);
    return tio.c_lflag;
}

TEST_F(PortOpenFailure, PortOpenInAnotherProgramIsRefusedAndItsHolderNamed) {
    SimulatedController controller;
    // The other program uses the line as a terminal, with echo and line editing.
    {
        const int fd = ::open(controller.DevicePath().c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        ::tcgetattr(fd, &tio);
        tio.c_lflag |= ECHO | ICANON;
        ::tcsetattr(fd, TCSANOW, &tio);
        ::close(fd);
    }
    {
        OtherHolder holder(controller.DevicePath());
        ASSERT_GT(holder.Pid(), 0);
        EXPECT_EQ(OpenMessage(controller.PortName()),
                  L"Could not open port\nError: 16\n" + Wide(controller.DevicePath()) +
                      L" is in use by sleep (pid " + std::to_wstring(holder.Pid()) +
                      L"): stop that program, then try again.");
        // The refused open gave the line back as it found it.
        EXPECT_EQ(LocalModes(controller.DevicePath()) & (ECHO | ICANON),
                  static_cast<tcflag_t>(ECHO | ICANON));
    }
    EXPECT_EQ(OpenMessage(controller.PortName()), L"opened");
}

TEST_F(PortOpenFailure, AHolderWithAThousandOtherDescriptorsIsFoundAmongThemAll) {
    // The port is listed after the first thousand entries of the holder's descriptors:
    // more than one read of its folder.
    SimulatedController controller;
    OtherHolder holder(controller.DevicePath(), 1000);
    ASSERT_GT(holder.Pid(), 0);
    EXPECT_EQ(OpenMessage(controller.PortName()),
              L"Could not open port\nError: 16\n" + Wide(controller.DevicePath()) +
                  L" is in use by sleep (pid " + std::to_wstring(holder.Pid()) +
                  L"): stop that program, then try again.");
}

namespace {

// A process in a mount namespace of its own, as a container is, that holds the terminal
// numbered `number` of a devpts instance of its own: a file named as our port and of the
// same device number, but another device.
class OtherInstanceHolder {
public:
    explicit OtherInstanceHolder(unsigned number) {
        char folder[] = "/tmp/devpts-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        path = folder;
        const std::string ptmx = path + "/ptmx";
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            // Only system calls from here: the test's other threads are not in this copy.
            char told = 'n';
            int master = -1;
            unsigned opened = 0;
            if (::unshare(CLONE_NEWNS) == 0 &&
                ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount("devpts", folder, "devpts", 0, "newinstance,ptmxmode=0666") == 0) {
                do {
                    master = ::open(ptmx.c_str(), O_RDWR | O_NOCTTY);
                } while (master >= 0 && ::ioctl(master, TIOCGPTN, &opened) == 0 && opened < number);
                int unlock = 0;
                if (master >= 0 && opened == number && ::ioctl(master, TIOCSPTLCK, &unlock) == 0 &&
                    ::ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY) >= 0) {
                    told = 'y';
                }
            }
            (void)!::write(ready[1], &told, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char told = 'n';
        holding = pid > 0 && ::read(ready[0], &told, 1) == 1 && told == 'y';
        ::close(ready[0]);
    }
    ~OtherInstanceHolder() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (!path.empty()) {
            ::rmdir(path.c_str());
        }
    }
    bool Holding() const { return holding; }
    // Whether it has open a character device numbered `device`.
    bool HasOpen(dev_t device) const {
        for (int fd = 0; fd < 1024; ++fd) {
            struct stat target {};
            const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
            if (::stat(link.c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
                target.st_rdev == device) {
                return true;
            }
        }
        return false;
    }

private:
    std::string path;
    pid_t pid = -1;
    bool holding = false;
};

} // namespace

// In a container beside us a terminal of the same number and name is another device:
// it holds no port of ours.
TEST_F(PortOpenFailure, ATerminalOfTheSameNumberInAnotherDevptsInstanceIsNotTheHolder) {
    SimulatedController controller;
    struct stat port {};
    ASSERT_EQ(::stat(controller.DevicePath().c_str(), &port), 0);
    const std::string path = controller.DevicePath();
    const unsigned number = static_cast<unsigned>(std::stoul(path.substr(path.rfind('/') + 1)));
    OtherInstanceHolder other(number);
    if (!other.Holding()) {
        GTEST_SKIP() << "this user may not mount a devpts instance of its own";
    }
    ASSERT_TRUE(other.HasOpen(port.st_rdev));
    EXPECT_EQ(OpenMessage(controller.PortName()), L"opened");
    // The port's own holder is still named.
    OtherHolder holder(controller.DevicePath());
    ASSERT_GT(holder.Pid(), 0);
    EXPECT_NE(OpenMessage(controller.PortName()).find(L"is in use by sleep"), std::wstring::npos);
}

// Root gets through another program's exclusive mode unless the mode is asked for; and
// our close must leave that program's mode alone.
TEST_F(PortOpenFailure, PortInExclusiveModeIsRefusedAndKeepsItsMode) {
    SimulatedController controller;
    const int other = ::open(controller.DevicePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
    const std::wstring message = OpenMessage(controller.PortName());
    EXPECT_EQ(message.substr(0, message.find(L'\n', 20)), L"Could not open port\nError: 16");
    EXPECT_NE(message.find(L"is in use by"), std::wstring::npos);
    int exclusive = 0;
    ASSERT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    ::ioctl(other, TIOCNXCL);
    ::close(other);
    EXPECT_EQ(OpenMessage(controller.PortName()), L"opened");
}

// The user may not open the port: as root, a child that drops to nobody tries it; as
// anyone else, the port's owner has taken away their own access.
TEST_F(PortOpenFailure, PortTheUserMayNotOpenNamesTheGroupAndTheFix) {
    SimulatedController controller;
    const std::string device = controller.DevicePath();
    ASSERT_EQ(::chmod(device.c_str(), 0), 0);
    struct stat info {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    const group* owners = ::getgrgid(info.st_gid);
    ASSERT_NE(owners, nullptr);
    const std::wstring group = Wide(owners->gr_name);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        const std::string text = NarrowForLocale(OpenMessage(controller.PortName()));
        const bool written =
            ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Wide(text), L"Could not open port\nError: 13\nNo permission for " + Wide(device) +
                              L" (group " + group +
                              L"): install the qvx-flash package, whose udev rule gives you "
                              L"access, or join group " +
                              group + L" and log in again.");
    ::chmod(device.c_str(), 0620);
}

TEST_F(PortOpenFailure, PortThatHasGoneSaysToScanAgain) {
    // Other tests running at the same time may be given the freed terminal's number.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::wstring port;
        std::string device;
        {
            SimulatedController unplugged;
            port = unplugged.PortName();
            device = unplugged.DevicePath();
        }
        if (::access(device.c_str(), F_OK) == 0) {
            continue;
        }
        EXPECT_EQ(OpenMessage(port), L"Could not open port\nError: 2\nThe controller was "
                                     L"unplugged or rebooted: scan for it again.");
        return;
    }
    FAIL() << "every freed terminal was taken again at once";
}
