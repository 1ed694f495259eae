/*
 * Puts bytes into a read-only file inside a fresh temporary folder and deletes both when the
 * object is destroyed. The constructor does all the work; if a step fails, it stores the reason in
 * `failure` and removes what it had made.
 */
#include "../private_copy.h"

#include "../text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::wstring ErrnoText(int error) {
    return WidenAnsi(std::strerror(error));
}

std::string TemporaryFolderBase() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && base[0] == '/' ? base : "/tmp";
}

// Writes all of `bytes` to `fd`; 0, or the errno of the write that failed.
int WriteAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that takes nothing counts as an I/O error, or the loop might never end.
            return n < 0 ? errno : EIO;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

PrivateCopy::PrivateCopy(const std::wstring& name, const std::string& bytes) {
    // mkdtemp makes the folder for this user alone (mode 0700).
    std::string folderName = TemporaryFolderBase() + "/qvx-station-XXXXXX";
    // mkdtemp replaces the X's in `folderName` itself, so the string holds the real name
    // afterwards.
    if (::mkdtemp(folderName.data()) == nullptr) {
        failure = ErrnoText(errno);
        return;
    }
    folder = WidenAnsi(folderName);
    const std::string fileName = folderName + "/" + FileSystemName(name);
    // O_EXCL refuses a name that already exists. Mode 0400 limits later opens; this descriptor can
    // still write.
    const int fd =
        ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0400);
    if (fd < 0) {
        failure = ErrnoText(errno);
        Remove();
        return;
    }
    path = WidenAnsi(fileName);
    int error = WriteAll(fd, bytes);
    // Some file systems report a failed write only at close; an earlier error is kept over this
    // one.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        failure = ErrnoText(error);
        Remove();
    }
}

PrivateCopy::~PrivateCopy() {
    Remove();
}

void PrivateCopy::Remove() {
    // The file goes first, because rmdir takes only an empty folder. Clearing the names makes a
    // second call harmless.
    if (!path.empty()) {
        ::unlink(FileSystemName(path).c_str());
        path.clear();
    }
    if (!folder.empty()) {
        ::rmdir(FileSystemName(folder).c_str());
        folder.clear();
    }
}
