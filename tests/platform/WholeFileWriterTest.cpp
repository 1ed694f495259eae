/*
 * Writes real files in temporary folders through WholeFileWriter, then judges each run by what is
 * left on disk: the target's bytes, its mode or link, and the names in the folder, where a stray
 * temporary would show as an extra entry. All tests but the last go through one helper that writes
 * and commits in a single call; the last drives the writer itself, because it must die before
 * Commit. Tests that need a process-wide limit or a fatal signal fork a child, and the parent
 * reads its wait status before looking at the folder.
 */
#include "../../platform/services/text.h"
#include "../../platform/services/whole_file_writer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const fs::path& file) {
    // Zeroed, so a failed stat is recorded as a test failure and the mode comes back as 0.
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    // st_mode also carries the file type: a regular file of mode 0600 reads 0100600, and the mask
    // leaves 0600.
    return st.st_mode & 07777;
}

// The writer is destroyed on return, so callers see the folder as it is after the destructor has
// run too.
bool WriteWhole(const fs::path& target, const std::string& bytes, std::wstring* failure = nullptr) {
    WholeFileWriter writer(WidePath(target));
    writer.Write(bytes.data(), bytes.size());
    const bool done = writer.Commit();
    if (failure != nullptr) {
        *failure = writer.Failure();
    }
    return done;
}

} // namespace

TEST(WholeFileWriter, ReplacesAFileWholeAndKeepsItsPermissions) {
    TempDir dir;
    // Far longer than the three bytes that replace it, so an overwrite in place that did not
    // truncate would leave a tail of 'o'.
    const fs::path target = dir.Write("main.bin", std::string(5000, 'o'));
    ::chmod(target.c_str(), 0600);
    ASSERT_TRUE(WriteWhole(target, "new"));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"main.bin"});

    // A new file gets the permissions any new file gets.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteWhole(dir.path() / "fresh.bin", "x"));
    ::umask(mask);
    // 0666 less the bits of 022 is 0644; with the mask set above, the result does not depend on
    // who runs the test.
    EXPECT_EQ(ModeOf(dir.path() / "fresh.bin"), 0644u);
}

TEST(WholeFileWriter, ANameAsLongAsTheSystemAllowsIsReplacedToo) {
    TempDir dir;
    // 251 characters and ".bin" make 255, so a temporary named by adding anything to the target's
    // name would be refused.
    const std::string longest(255 - 4, 'n');
    const fs::path target = dir.Write(longest + ".bin", "old");
    ASSERT_TRUE(WriteWhole(target, "new"));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{longest + ".bin"});
}

TEST(WholeFileWriter, ALinkedTargetIsReplacedWhereTheLinkPoints) {
    TempDir dir;
    const fs::path real = dir.Write("store/real.bin", "old");
    fs::create_directory(dir.path() / "fw");
    const fs::path link = dir.path() / "fw" / "main.bin";
    // A relative link is resolved from its own folder, fw, not from the working directory.
    fs::create_symlink("../store/real.bin", link);
    ASSERT_TRUE(WriteWhole(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_EQ(Entries(dir.path() / "fw"), std::vector<std::string>{"main.bin"});
    EXPECT_EQ(Entries(dir.path() / "store"), std::vector<std::string>{"real.bin"});

    // A link to a file not yet there creates it there.
    const fs::path dangling = dir.path() / "fw" / "next.bin";
    fs::create_symlink("../store/next.bin", dangling);
    ASSERT_TRUE(WriteWhole(dangling, "made"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadBytes(dir.path() / "store" / "next.bin"), "made");
}

TEST(WholeFileWriter, ATargetThatCannotBeReplacedIsLeftAndTheReasonGiven) {
    struct Case {
        const char* name;
        std::function<fs::path(const TempDir&)> make;
        // A string rather than a pointer, since strerror may reuse its buffer and three cases call
        // it.
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"Folder",
         [](const TempDir& d) {
             fs::create_directory(d.path() / "main.bin");
             return d.path() / "main.bin";
         },
         "is a folder"},
        {"Fifo",
         [](const TempDir& d) {
             ::mkfifo((d.path() / "main.bin").c_str(), 0644);
             return d.path() / "main.bin";
         },
         "is not a regular file"},
        {"NameTooLong",
         [](const TempDir& d) { return d.path() / (std::string(256, 'n') + ".bin"); },
         std::strerror(ENAMETOOLONG)},
        {"MissingFolder", [](const TempDir& d) { return d.path() / "gone" / "main.bin"; },
         std::strerror(ENOENT)},
        {"LinkLoop",
         [](const TempDir& d) {
             // The link names itself, so resolving it never ends and gives ELOOP.
             fs::create_symlink("main.bin", d.path() / "main.bin");
             return d.path() / "main.bin";
         },
         std::strerror(ELOOP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path target = c.make(dir);
        // Taken after make, because the obstacle may itself be an entry of the folder.
        const std::vector<std::string> before = Entries(dir.path());
        std::wstring failure;
        EXPECT_FALSE(WriteWhole(target, "data", &failure));
        EXPECT_NE(failure.find(WidenAnsi(c.reason)), std::wstring::npos)
            << NarrowForLocale(failure);
        EXPECT_EQ(Entries(dir.path()), before);
    }
}

TEST(WholeFileWriter, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    TempDir dir;
    const fs::path target = dir.Write("main.bin", "the good copy");
    // A file size limit stands in for a full disk: the write fails part of the way.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 65536 bytes, soft and hard, against the 1048576 written below.
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // By default this signal kills the process; ignored, it lets the write fail with EFBIG
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        std::wstring failure;
        const bool done = WriteWhole(target, std::string(1 << 20, 'x'), &failure);
        // A failed expectation in the child would not reach the parent, so the verdict travels as
        // the exit status.
        const bool reported = failure.find(WidenAnsi(std::strerror(EFBIG))) != std::wstring::npos;
        ::_exit(!done && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(target), "the good copy");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"main.bin"});
}

TEST(WholeFileWriter, AWriterKilledHalfWayLeavesNoTemporary) {
    // SIGKILL cannot be caught, so no handler or destructor gets to clean up.
    for (const int signal : {SIGKILL, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        const fs::path target = dir.Write("main.bin", "the good copy");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An ignored signal stays ignored across fork; raise would then return and the child
            // would exit with 3.
            std::signal(signal, SIG_DFL);
            WholeFileWriter writer(WidePath(target));
            const std::string chunk(1 << 20, 'x');
            // Four MiB go in without a Commit, so the old bytes must still be under the target's
            // name.
            for (int i = 0; i < 4; ++i) {
                writer.Write(chunk.data(), chunk.size());
            }
            ::raise(signal);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(ReadBytes(target), "the good copy");
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"main.bin"});
    }
}
