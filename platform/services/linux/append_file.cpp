/*
 * Opens a regular file for appending, then adds one line per Append call and forces it to disk
 * before reporting success. Open has to succeed first, since Append writes to the descriptor kept
 * in `native`, which the destructor closes. A failure returns false and leaves its reason in
 * `problem`.
 */
#include "../append_file.h"

#include "../text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AppendFile::~AppendFile() {
    if (native >= 0) {
        ::close(static_cast<int>(native));
    }
}

bool AppendFile::Open(const std::wstring& path, std::string& problem) {
    const int fd = ::open(FileSystemName(path).c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    // Checked on the open descriptor, not the name, so the answer is about the file that will be
    // written. `native` is not set yet, so a refusal has to close `fd` here.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "not a regular file";
        ::close(fd);
        return false;
    }
    native = fd;
    return true;
}

bool AppendFile::IsOpen() const {
    return native >= 0;
}

bool AppendFile::Append(const std::string& line, std::string& problem) {
    // One write: with O_APPEND the kernel puts it whole at the end, whoever else appends.
    const int fd = static_cast<int>(native);
    ssize_t n;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (static_cast<std::size_t>(n) != line.size()) {
        problem = "the disk took only part of the line";
        return false;
    }
    if (::fsync(fd) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}
