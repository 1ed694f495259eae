/*
 * Tests a file in two steps, by looking up its name and by reading one byte, and turns a failure
 * into words for the user.
 */
#include "../file_check.h"

#include "../text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::wstring CannotBeRead(int error) {
    return L"cannot be read (" + WidenAnsi(std::strerror(error)) + L")";
}

} // namespace

std::optional<std::wstring> FileLookupProblem(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return L"no such file";
        }
        return CannotBeRead(errno);
    }
    return std::nullopt;
}

// Files in /proc say they are empty but are not, and others open but cannot be read.
std::optional<std::wstring> FirstByteProblem(const std::string& file) {
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; pread then fails
    // on it, since a pipe has no offsets.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return CannotBeRead(errno);
    }
    char first = 0;
    ssize_t got = 0;
    do {
        got = ::pread(fd, &first, 1, 0);
    } while (got < 0 && errno == EINTR);
    // Saved at once, because close may overwrite errno.
    const int readError = errno;
    ::close(fd);
    if (got < 0) {
        return CannotBeRead(readError);
    }
    if (got == 0) {
        return L"is empty: it holds no records";
    }
    return std::nullopt;
}
