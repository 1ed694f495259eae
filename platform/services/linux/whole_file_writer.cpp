#include "../whole_file_writer.h"

#include "../escaped_text.h"
#include "../text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As the kernel does: more links in a row than this is a loop.
constexpr int MaxLinksFollowed = 40;

std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : name.substr(0, slash);
}

// Follows `name` through symbolic links to the file that opening it would reach (which
// need not exist yet). Returns the errno of a failed look-up, or 0.
int FollowLinks(std::string& name) {
    for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(st.st_mode)) {
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), link, sizeof link - 1);
        if (length < 0) {
            return errno;
        }
        const std::string pointsTo(link, static_cast<std::size_t>(length));
        name = pointsTo.front() == '/' ? pointsTo : FolderOf(name) + "/" + pointsTo;
    }
    return ELOOP;
}

std::string TemporaryNameIn(const std::string& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char tag[32];
    std::snprintf(tag, sizeof tag, ".%016llx.partial", static_cast<unsigned long long>(random()));
    return folder + "/" + tag;
}

std::wstring ErrnoText(int error) {
    return WidenAnsi(std::strerror(error));
}

} // namespace

WholeFileWriter::WholeFileWriter(const std::wstring& targetPath, bool durableBytes)
    : target(FileSystemName(targetPath)), durable(durableBytes) {
    if (const int error = FollowLinks(target); error != 0) {
        FailWithErrno(target, error);
        return;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Fail(target, L"is a folder");
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            Fail(target, L"is not a regular file");
            return;
        }
        // Ask the file system whether this user may write it, as opening it would;
        // nothing is truncated by asking.
        const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            FailWithErrno(target, errno);
            return;
        }
        ::close(probe);
        targetExists = true;
        existingMode = st.st_mode & 07777;
        existingOwner = st.st_uid;
        existingGroup = st.st_gid;
    }

    // An unnamed file leaves nothing behind whatever ends the process; where the file
    // system has none, a fresh name that no one else can have planted.
    const std::string folder = FolderOf(target);
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
            temporary = TemporaryNameIn(folder);
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd < 0) {
            temporary.clear();
        }
    }
    if (fd < 0) {
        FailWithErrno(target, errno); // the folder refuses a new file
        return;
    }
}

bool WholeFileWriter::IsOpen() const {
    return fd >= 0;
}

std::size_t WholeFileWriter::WriteSome(const char* bytes, std::size_t count) {
    for (;;) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            FailWithErrno(target, n < 0 ? errno : ENOSPC);
            return 0;
        }
        return static_cast<std::size_t>(n);
    }
}

bool WholeFileWriter::Commit() {
    if (fd < 0 || !Flush()) {
        return false;
    }
    if (targetExists) {
        // The copy replaces the file the user had: same permissions, and the same owner
        // where this user may give it.
        if (::fchmod(fd, existingMode) != 0) {
            FailWithErrno(target, errno);
            Discard();
            return false;
        }
        if (::fchown(fd, existingOwner, existingGroup) != 0 && errno != EPERM) {
            FailWithErrno(target, errno);
            Discard();
            return false;
        }
    }
    if (durable && ::fsync(fd) != 0) {
        FailWithErrno(target, errno);
        Discard();
        return false;
    }

    if (temporary.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // A new file is linked in under its own name at once; an existing one is
        // replaced through a name of our own, renamed over it.
        if (!targetExists &&
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            Discard();
            return true;
        }
        if (!targetExists && errno != EEXIST) {
            FailWithErrno(target, errno);
            Discard();
            return false;
        }
        const std::string named = TemporaryNameIn(FolderOf(target));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            FailWithErrno(target, errno);
            Discard();
            return false;
        }
        temporary = named;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        FailWithErrno(target, errno);
        Discard();
        return false;
    }
    temporary.clear();
    Discard();
    return true;
}

void WholeFileWriter::Discard() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
    pending.clear();
}

void WholeFileWriter::Fail(const std::string& name, const std::wstring& reason) {
    if (failure.empty()) {
        // The name came from whoever sent the file: a message shows it escaped.
        failure = EscapeControls(WidenAnsi(name)) + L": " + reason;
    }
}

void WholeFileWriter::FailWithErrno(const std::string& name, int error) {
    Fail(name, ErrnoText(error));
}
