/*
 * Keeps one descriptor open between lines and, before each write, compares it with the file now at
 * the path, reopening when they differ. A replacement is opened and checked before the old
 * descriptor is closed, so a failed open leaves the object as it was and the next Append tries
 * again.
 */
#include "../append_file.h"

#include "../text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor of `path` opened for appending, or -1 with `problem` set.
int OpenForAppending(const std::wstring& path, std::string& problem) {
    const int fd = ::open(FileSystemName(path).c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // Tested on the descriptor rather than the path, so the file checked is the very one written
    // to; a FIFO or device is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

AppendFile::~AppendFile() {
    Close();
}

void AppendFile::Close() {
    if (native >= 0) {
        ::close(static_cast<int>(native));
        native = -1;
    }
}

bool AppendFile::Open(const std::wstring& name, std::string& problem) {
    const int fd = OpenForAppending(name, problem);
    if (fd < 0) {
        return false;
    }
    Close();
    path = name;
    native = fd;
    return true;
}

bool AppendFile::IsOpen() const {
    return native >= 0;
}

bool AppendFile::StillAtPath() const {
    struct stat held {};
    struct stat named {};
    // Inode numbers are unique only within one device, so both must match. A path that is gone
    // fails stat and counts as moved.
    return ::fstat(static_cast<int>(native), &held) == 0 &&
           ::stat(FileSystemName(path).c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

bool AppendFile::Append(const std::string& line, std::string& problem) {
    if (!StillAtPath()) {
        std::string reason;
        const int fd = OpenForAppending(path, reason);
        if (fd < 0) {
            problem = "the file was moved away, and its path cannot be opened again: " + reason;
            return false;
        }
        Close();
        native = fd;
    }
    // One write: with O_APPEND the kernel puts it whole at the end, whoever else appends,
    // and at the new end of a file that was emptied in place.
    const int fd = static_cast<int>(native);
    ssize_t n;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        problem = std::strerror(errno);
        return false;
    }
    // The rest is not sent in a second write, since another program's line could land in between.
    if (static_cast<std::size_t>(n) != line.size()) {
        problem = "the disk took only part of the line";
        return false;
    }
    // This comes after the write, so on failure the line may already be in the file.
    if (::fsync(fd) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}
