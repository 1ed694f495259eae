#include "../process.h"

#include "../text.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <mutex>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// What the child needs between its start and exec, all made ready by the parent: the
// child shares the parent's memory until exec.
struct ChildStart {
    const char* program;
    char* const* argv;
    int input;
    int output;
    int errors;
    pid_t parent;
    const sigset_t* parentMask;
};

// The kernel's signal sets are 64 bits.
constexpr long KernelSignalSetBytes = 8;

// A signal's action as the kernel holds it: the handler first; all zeros is the default.
struct KernelSignalAction {
    void* handler;
    unsigned long rest[3];
};

// Puts the open handle `from` on `to`, open across exec.
bool PlaceOn(int from, int to) {
    return from == to ? ::syscall(SYS_fcntl, to, F_SETFD, 0) == 0
                      : ::syscall(SYS_dup3, from, to, 0) == to;
}

[[noreturn]] void EndChild(int status) {
    ::syscall(SYS_exit_group, status);
    __builtin_unreachable();
}

// Runs in the child, on a stack of its own, until exec. It shares the parent's memory, so
// it writes none: only the kernel's own calls, not the C library's wrappers, which take
// locks, and which a sanitizer wraps in turn to note what they do.
__attribute__((no_sanitize("address", "thread", "undefined"))) int RunChild(void* startPointer) {
    const ChildStart& start = *static_cast<const ChildStart*>(startPointer);
    // The parent's handlers would run in the parent's memory: every signal it catches
    // goes back to its default before any signal is let through.
    for (int signal = 1; signal <= 64; ++signal) {
        KernelSignalAction action{};
        if (::syscall(SYS_rt_sigaction, signal, nullptr, &action, KernelSignalSetBytes) == 0 &&
            action.handler != reinterpret_cast<void*>(SIG_DFL) &&
            action.handler != reinterpret_cast<void*>(SIG_IGN)) {
            const KernelSignalAction byDefault{};
            ::syscall(SYS_rt_sigaction, signal, &byDefault, nullptr, KernelSignalSetBytes);
        }
    }
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, start.parentMask, nullptr, KernelSignalSetBytes);
    // Stopped with its parent, however the parent ends; a parent that ended before this
    // line has already left the child to someone else.
    ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGTERM);
    if (::syscall(SYS_getppid) != start.parent) {
        EndChild(143);
    }
    if (!PlaceOn(start.input, STDIN_FILENO) || !PlaceOn(start.output, STDOUT_FILENO) ||
        !PlaceOn(start.errors, STDERR_FILENO)) {
        EndChild(127);
    }
    // No handle of the parent's (another child's pipe, a port) stays open in this one.
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 1024; ++fd) {
            ::syscall(SYS_close, fd);
        }
    }
    ::syscall(SYS_execve, start.program, start.argv, environ);
    EndChild(127);
}

// Starts the child without copying the parent's memory: a station with a hundred
// transfers has hundreds of threads and mappings, and a fork would copy their page tables
// for every unit it starts. The parent waits until the child has run exec or ended.
pid_t StartWithoutCopy(ChildStart start) {
    constexpr std::size_t StackBytes = 64 * 1024;
    std::vector<char> stack(StackBytes);
    sigset_t all;
    sigset_t parentMask;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &parentMask);
    start.parentMask = &parentMask;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer takes a child that shares its memory for a fork and then refuses
    // every new thread of the parent: its builds copy the parent instead.
    pid_t child = ::fork();
    if (child == 0) {
        RunChild(&start);
    }
#else
    // The stack grows down: the child starts at its end.
    const pid_t child =
        ::clone(RunChild, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
#endif
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &parentMask, nullptr);
    errno = cloneError;
    return child;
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
    // Every handle made here is closed on exec: the child puts its own on 0, 1 and 2.
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const auto closeAll = [&] {
        for (const int fd : {input, output[0], output[1], errors[0], errors[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    };
    if (input < 0) {
        problem = std::string("cannot open /dev/null: ") + std::strerror(errno);
        return nullptr;
    }
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
        problem = std::string("cannot make a pipe: ") + std::strerror(errno);
        closeAll();
        return nullptr;
    }
    const pid_t child = StartWithoutCopy(
        {program.c_str(), argv.data(), input, output[1], errors[1], ::getpid(), nullptr});
    if (child < 0) {
        problem = std::string("cannot start a process: ") + std::strerror(errno);
        closeAll();
        return nullptr;
    }
    ::close(input);
    ::close(output[1]);
    ::close(errors[1]);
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
