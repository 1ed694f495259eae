/*
 * Gives the reason a firmware file cannot be used as one refusal text, or an empty string when it
 * can be read and holds at least one byte. The checks run from stat through NotAFileReason to an
 * actual read, and the first to fail supplies the reason.
 */
#include "FirmwareFileCheck.h"

#include "../firmware/FirmwareFileRefusal.h"
#include "../platform/text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::wstring CannotBeRead(const std::string& file, int error) {
    return FirmwareFileRefusal(ArgumentText(file),
                               L"cannot be read (" + WidenAnsi(std::strerror(error)) + L")");
}

} // namespace

std::wstring FirmwareFileProblem(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // ENOTDIR comes from a path such as a.hex/b where a.hex is a plain file: nothing exists
        // there either.
        if (errno == ENOENT || errno == ENOTDIR) {
            return FirmwareFileRefusal(ArgumentText(file), L"no such file");
        }
        return CannotBeRead(file, errno);
    }
    if (const std::wstring what = NotAFileReason(ArgumentText(file)); !what.empty()) {
        return FirmwareFileRefusal(ArgumentText(file), what);
    }
    // Read its first byte, as the scan would: files in /proc say they are empty but are
    // not, and others open but cannot be read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return CannotBeRead(file, errno);
    }
    char first = 0;
    ssize_t got = 0;
    do {
        got = ::pread(fd, &first, 1, 0);
    } while (got < 0 && errno == EINTR);
    // Kept before close, which may overwrite errno.
    const int readError = errno;
    ::close(fd);
    if (got < 0) {
        return CannotBeRead(file, readError);
    }
    if (got == 0) {
        return FirmwareFileRefusal(ArgumentText(file), L"is empty: it holds no records");
    }
    return {};
}
