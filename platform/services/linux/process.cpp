#include "../process.h"

#include "../text.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool ReadFrom(int fd, std::string& bytes) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.assign(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

class PosixChildProcess final : public ChildProcess {
public:
    PosixChildProcess(pid_t child, int output, int errors)
        : pid(child), outputFd(output), errorsFd(errors) {}
    ~PosixChildProcess() override {
        ::close(outputFd);
        ::close(errorsFd);
    }
    PosixChildProcess(const PosixChildProcess&) = delete;
    PosixChildProcess& operator=(const PosixChildProcess&) = delete;

    bool ReadOutput(std::string& bytes) override { return ReadFrom(outputFd, bytes); }
    bool ReadErrors(std::string& bytes) override { return ReadFrom(errorsFd, bytes); }
    void RequestStop() override { Signal(SIGTERM); }
    void Kill() override { Signal(SIGKILL); }
    int Wait() override {
        // Waited for without reaping it first: until it is reaped its number cannot
        // pass to another process, which a late stop would then hit.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        std::lock_guard lock(mutex);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                reaped = true;
                return 255;
            }
        }
        reaped = true;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }

private:
    void Signal(int signal) {
        std::lock_guard lock(mutex);
        if (!reaped) {
            ::kill(pid, signal);
        }
    }
    std::mutex mutex;
    bool reaped = false;
    pid_t pid;
    int outputFd;
    int errorsFd;
};

// Between fork and exec only calls that are safe in a child of a threaded program.
[[noreturn]] void RunChild(const char* program, char* const* argv, int output, int errors,
                           pid_t parent) {
    // Stopped with its parent, however the parent ends; a parent that ended before this
    // line has already left the child to someone else.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        ::_exit(143);
    }
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(errors, STDERR_FILENO) < 0) {
        ::_exit(127);
    }
    // No handle of the parent's (another child's pipe, a port) stays open in this one.
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 1024; ++fd) {
            ::close(fd);
        }
    }
    ::execv(program, argv);
    ::_exit(127);
}

} // namespace

std::unique_ptr<ChildProcess> StartChildProcess(const std::wstring& programName,
                                                const std::vector<std::wstring>& arguments,
                                                std::string& problem) {
    // The bytes the names came from, so that no byte of a user's folder is lost.
    const std::string program = FileSystemName(programName);
    std::vector<std::string> bytes;
    for (const std::wstring& argument : arguments) {
        bytes.push_back(FileSystemName(argument));
    }
    std::vector<char*> argv;
    for (std::string& argument : bytes) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    if (::access(program.c_str(), X_OK) != 0) {
        problem = program + ": " + std::strerror(errno);
        return nullptr;
    }
    int output[2];
    int errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        problem = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        problem = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(output[0]);
        ::close(output[1]);
        return nullptr;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        RunChild(program.c_str(), argv.data(), output[1], errors[1], parent);
    }
    ::close(output[1]);
    ::close(errors[1]);
    if (child < 0) {
        problem = std::string("cannot start a process: ") + std::strerror(errno);
        ::close(output[0]);
        ::close(errors[0]);
        return nullptr;
    }
    return std::make_unique<PosixChildProcess>(child, output[0], errors[0]);
}

// RequestStop sends SIGTERM itself.
void ReceiveStopRequests() {}

std::wstring OwnProgramPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? WidenAnsi(std::string_view(path, static_cast<std::size_t>(n))) : std::wstring();
}

std::wstring SiblingProgramPath(const std::wstring& name) {
    const std::wstring own = OwnProgramPath();
    return own.substr(0, own.rfind(L'/') + 1) + name;
}
