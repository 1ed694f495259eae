// Finding who else holds a serial port, and telling the user what to do when the port
// cannot be opened.
#include "../port_access.h"

#include "../../windows/linux/port_holders.h"
#include "../../windows/linux/serial_port_handle.h"
#include "../text.h"

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <memory>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace serial {

namespace {

bool IsProcessNumber(std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    return error == std::errc() && end == name.data() + name.size() && pid > 0;
}

// Pseudo-terminal slaves: their numbers are those of their devpts instance, and every
// instance (a container's, a second mount's) numbers its own from 0.
constexpr unsigned PtySlaveFirstMajor = 136;
constexpr unsigned PtySlaveMajors = 8;

// Whether `file` is the device `port`: the same device number, and for a pseudo-terminal
// the same devpts instance too, so that another instance's terminal of the same number,
// in a container beside us, is not taken for ours. (A device node made elsewhere for the
// same device, as a container's own /dev holds, is the device all the same.)
bool IsSameDevice(const struct stat& file, const struct stat& port) {
    if (!S_ISCHR(file.st_mode) || file.st_rdev != port.st_rdev) {
        return false;
    }
    const unsigned major = ::major(port.st_rdev);
    const bool pty = major >= PtySlaveFirstMajor && major < PtySlaveFirstMajor + PtySlaveMajors;
    return !pty || file.st_dev == port.st_dev;
}

// Every look-up is made from the open folder, with as few calls as the kernel allows: a
// station's hundred transfers each walk every descriptor of every process once as they
// open their ports.
bool HasDeviceOpen(int procFd, const char* process, const struct stat& port) {
    const std::string fdDir = std::string(process) + "/fd";
    const int fdDirFd = ::openat(procFd, fdDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDirFd < 0) {
        return false; // another user's process, or one that has just ended
    }
    bool found = false;
    alignas(dirent64) char entries[16384];
    long bytes = 0;
    while (!found && (bytes = ::syscall(SYS_getdents64, fdDirFd, entries, sizeof entries)) > 0) {
        for (long at = 0; at < bytes && !found;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            struct stat target {};
            found = entry->d_name[0] != '.' && ::fstatat(fdDirFd, entry->d_name, &target, 0) == 0 &&
                    IsSameDevice(target, port);
        }
    }
    ::close(fdDirFd);
    return found;
}

std::string CommandName(const std::string& processDir) {
    std::ifstream comm(processDir + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "an unnamed process" : name;
}

} // namespace

std::optional<PortHolder> FindOtherHolder(const struct stat& port) {
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) {
        return std::nullopt;
    }
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string_view name = entry->d_name;
        if (!IsProcessNumber(name) || name == self) {
            continue;
        }
        if (HasDeviceOpen(::dirfd(proc.get()), entry->d_name, port)) {
            return PortHolder{static_cast<pid_t>(std::stol(std::string(name))),
                              CommandName("/proc/" + std::string(name))};
        }
    }
    return std::nullopt;
}

bool HeldElsewhere(int fd) {
    // Root opens a port in exclusive mode without a word, so the mode is asked for.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        return true;
    }
    // Only a terminal is a port that programs take turns at; /dev/null is open everywhere.
    struct stat device {};
    return ::isatty(fd) == 1 && ::fstat(fd, &device) == 0 && FindOtherHolder(device).has_value();
}

} // namespace serial

namespace {

std::wstring GroupName(gid_t gid) {
    if (const group* entry = ::getgrgid(gid)) {
        return WidenAnsi(entry->gr_name);
    }
    return std::to_wstring(gid);
}

} // namespace

std::wstring PortOpenAdvice(const std::wstring& portName, DWORD error) {
    const std::string path = serial::DevicePath(L"\\\\.\\" + portName);
    const std::wstring shownPath = path.empty() ? portName : WidenAnsi(path);
    struct stat device {};
    switch (error) {
    case EACCES:
    case EPERM:
        if (!path.empty() && ::stat(path.c_str(), &device) == 0) {
            const std::wstring group = GroupName(device.st_gid);
            return L"No permission for " + shownPath + L" (group " + group +
                   L"): install the qvx-flash package, whose udev rule gives you access, or "
                   L"join group " +
                   group + L" and log in again.";
        }
        return L"No permission for " + shownPath +
               L": install the qvx-flash package, whose udev rule gives you access.";
    case EBUSY:
        if (!path.empty() && ::stat(path.c_str(), &device) == 0 && S_ISCHR(device.st_mode)) {
            if (const auto holder = serial::FindOtherHolder(device)) {
                return shownPath + L" is in use by " + WidenAnsi(holder->name) + L" (pid " +
                       std::to_wstring(holder->pid) + L"): stop that program, then try again.";
            }
        }
        return shownPath + L" is in use by another program: stop it, then try again.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return L"The controller was unplugged or rebooted: scan for it again.";
    default:
        return {};
    }
}
