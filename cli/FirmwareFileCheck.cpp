#include "FirmwareFileCheck.h"

#include "../firmware/FirmwareFileRefusal.h"
#include "../platform/text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::wstring Refusal(const std::string& file, const std::string& what) {
    return FirmwareFileRefusal(ArgumentText(file), WidenAnsi(what));
}

} // namespace

std::wstring FirmwareFileProblem(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return Refusal(file, "no such file");
        }
        return Refusal(file, std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    if (const std::string what = NotAFileReason(ArgumentText(file)); !what.empty()) {
        return Refusal(file, what);
    }
    // Read its first byte, as the scan would: files in /proc say they are empty but are
    // not, and others open but cannot be read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Refusal(file, std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    char first = 0;
    ssize_t got = 0;
    do {
        got = ::pread(fd, &first, 1, 0);
    } while (got < 0 && errno == EINTR);
    const int readError = errno;
    ::close(fd);
    if (got < 0) {
        return Refusal(file, std::string("cannot be read (") + std::strerror(readError) + ")");
    }
    if (got == 0) {
        return Refusal(file, "is empty: it holds no records");
    }
    return {};
}
