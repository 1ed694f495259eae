// qvx-flash scan run as a separate program, so that it can run as another user or
// under a file size limit, as a user in the field would meet these.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

struct FlashRun {
    int status;
    std::string err;
};

// Runs qvx-flash with `args`, as `user` (when not root) and with a file size limit
// (when not 0); gives its exit status and what it wrote to standard error.
FlashRun Flash(const std::vector<std::string>& args, uid_t user, rlim_t fileSizeLimit = 0) {
    // The build may sit where another user cannot reach it (under /root): that user
    // runs a copy of the program from a folder of its own.
    TempDir bin;
    std::string program = QVX_FLASH_BINARY;
    if (user != 0) {
        program = (bin.path() / "qvx-flash").string();
        fs::copy_file(QVX_FLASH_BINARY, program);
        ::chmod(bin.path().c_str(), 0755);
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return {-1, "pipe failed"};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(pipeEnds[0]);
        if (fileSizeLimit != 0) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        }
        // Options that name files of the build (sanitizer suppressions) need not be
        // readable by another user.
        ::unsetenv("TSAN_OPTIONS");
        if (user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) {
            ::_exit(99);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(98);
    }
    ::close(pipeEnds[1]);
    std::string err;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
        err.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err};
}

} // namespace

TEST(QvxFlashScan, SaysWhatIsWrongWithTheFileAndExitsWithOne) {
    TempDir dir;
    ::mkfifo((dir.path() / "pipe.hex").c_str(), 0644);
    fs::create_directory(dir.path() / "folder.hex");
    dir.Write("empty.hex", "");
    dir.Write("short.bin", "A\nB\n");
    struct Case {
        std::string file;
        std::string says;
    };
    for (const Case& c : {Case{(dir.path() / "none.hex").string(), "no such file"},
                          Case{(dir.path() / "folder.hex").string(), "is a folder"},
                          Case{(dir.path() / "pipe.hex").string(), "is not a regular file"},
                          Case{"/dev/zero", "is not a regular file"},
                          Case{(dir.path() / "empty.hex").string(), "holds no records"},
                          Case{(dir.path() / "short.bin").string(), "holds no records"},
                          Case{"/proc/self/mem", "cannot be read (Input/output error)"}}) {
        SCOPED_TRACE(c.file);
        const FlashRun r = Flash({"scan", c.file}, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(QvxFlashScan, ABlockCopyThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the scan as another user";
    }
    struct Case {
        const char* name;
        mode_t folderMode;
        bool oldCopy;
        mode_t copyMode;
        uid_t user;
        rlim_t fileSizeLimit;
        std::string says;
    };
    // The old copy belongs to root; the scan runs as nobody unless it says root (0).
    for (const Case& c :
         {Case{"ReadOnlyFolder", 0755, false, 0, Nobody, 0, std::strerror(EACCES)},
          Case{"CopyTheUserMayNotWrite", 01777, true, 0644, Nobody, 0, std::strerror(EACCES)},
          Case{"PlantedCopyInASharedStickyFolder", 01777, true, 0666, Nobody, 0,
               std::strerror(EPERM)},
          Case{"DiskFull", 0755, true, 0644, 0, 50 * 1024, std::strerror(EFBIG)}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string lines;
        for (int i = 0; i < 2000; ++i) {
            lines += "LINE" + std::to_string(i) + "\n";
        }
        const fs::path file = dir.Write("main.hex", lines + ";PIC18F\n");
        if (c.oldCopy) {
            dir.Write("main.bin", "the old copy");
            ::chmod((dir.path() / "main.bin").c_str(), c.copyMode);
        }
        ::chmod(dir.path().c_str(), c.folderMode);
        ::chmod(file.c_str(), 0644);
        const std::vector<std::string> before = Entries(dir.path());

        const FlashRun r = Flash({"scan", file.string()}, c.user, c.fileSizeLimit);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("block copy not written: " + (dir.path() / "main").string()),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(Entries(dir.path()), before);
        if (c.oldCopy) {
            EXPECT_EQ(ReadBytes(dir.path() / "main.bin"), "the old copy");
        }
    }
}
