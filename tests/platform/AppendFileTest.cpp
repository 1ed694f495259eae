// The shared log's file on Linux, on real files, rotated the ways logrotate rotates.
#include "../../platform/services/append_file.h"
#include "../../platform/services/text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder named as users name theirs.
const std::string UsersFolder = "Müller 张伟 😀";

void AppendOrFail(AppendFile& file, const std::string& line) {
    std::string problem;
    ASSERT_TRUE(file.Append(line, problem)) << problem;
}

} // namespace

TEST(AppendFile, AFileMovedOrRemovedIsLeftAndTheNextLineGoesToItsPath) {
    struct Case {
        const char* name;
        // Rotates `log`, leaving what it held at `moved` (or nowhere).
        std::function<void(const fs::path& log, const fs::path& moved)> rotate;
        std::string movedHolds;
    };
    const std::vector<Case> cases = {
        // logrotate's default: moved away, and an empty file made at the path.
        {"MovedAndCreated",
         [](const fs::path& log, const fs::path& moved) {
             fs::rename(log, moved);
             ::close(::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640));
         },
         "first\n"},
        // Moved away with nothing made in its place (logrotate's nocreate).
        {"Moved", [](const fs::path& log, const fs::path& moved) { fs::rename(log, moved); },
         "first\n"},
        {"Removed", [](const fs::path& log, const fs::path&) { fs::remove(log); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir.path() / UsersFolder);
        const fs::path log = dir.path() / UsersFolder / "station.jsonl";
        const fs::path moved = dir.path() / UsersFolder / "station.jsonl.1";
        AppendFile file;
        std::string problem;
        ASSERT_TRUE(file.Open(WidePath(log), problem)) << problem;
        AppendOrFail(file, "first\n");
        c.rotate(log, moved);
        AppendOrFail(file, "second\n");
        AppendOrFail(file, "third\n");
        EXPECT_EQ(ReadBytes(log), "second\nthird\n");
        if (!c.movedHolds.empty()) {
            EXPECT_EQ(ReadBytes(moved), c.movedHolds);
        }
    }
}

TEST(AppendFile, AFileCopiedAndEmptiedInPlaceTakesTheNextLineAtItsNewEnd) {
    TempDir dir;
    const fs::path log = dir.path() / UsersFolder / "station.jsonl";
    fs::create_directory(log.parent_path());
    AppendFile file;
    std::string problem;
    ASSERT_TRUE(file.Open(WidePath(log), problem)) << problem;
    AppendOrFail(file, "first\n");
    AppendOrFail(file, "second\n");
    // logrotate's copytruncate: a copy, then the file emptied through a descriptor of its own.
    fs::copy_file(log, log.string() + ".1");
    ASSERT_EQ(::truncate(log.c_str(), 0), 0);
    AppendOrFail(file, "third\n");
    // At the start of the emptied file, with no hole of zeros where the old lines were.
    EXPECT_EQ(ReadBytes(log), "third\n");
    EXPECT_EQ(ReadBytes(log.string() + ".1"), "first\nsecond\n");
}

TEST(AppendFile, APathThatCannotBeOpenedAgainFailsTheLineAndWritesItNowhere) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& log)> take;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"FolderMovedAway",
         [](const fs::path& folder, const fs::path&) { fs::rename(folder, folder.string() + "~"); },
         std::strerror(ENOENT)},
        {"AFolderInItsPlace",
         [](const fs::path& folder, const fs::path& log) {
             fs::rename(log, folder / "station.jsonl.1");
             fs::create_directory(log);
         },
         std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir.path() / UsersFolder;
        const fs::path log = folder / "station.jsonl";
        fs::create_directory(folder);
        AppendFile file;
        std::string problem;
        ASSERT_TRUE(file.Open(WidePath(log), problem)) << problem;
        AppendOrFail(file, "first\n");
        c.take(folder, log);
        EXPECT_FALSE(file.Append("second\n", problem));
        EXPECT_EQ(problem,
                  "the file was moved away, and its path cannot be opened again: " + c.reason);
        // The file it had is as it was: the line went nowhere.
        for (const fs::path& had :
             {fs::path(folder.string() + "~") / "station.jsonl", folder / "station.jsonl.1"}) {
            if (fs::exists(had)) {
                EXPECT_EQ(ReadBytes(had), "first\n");
            }
        }
    }
}

TEST(AppendFile, WritersRotatedAgainAndAgainLoseNoLineAndTearNone) {
    TempDir dir;
    const fs::path log = dir.path() / UsersFolder / "station.jsonl";
    fs::create_directory(log.parent_path());
    constexpr int Writers = 2;
    constexpr int LinesEach = 300;
    // Longer than a pipe's atomic write, so that a torn line would show.
    const auto lineOf = [](int writer, int n) {
        std::ostringstream line;
        line << "writer " << writer << " line " << n << ' ' << std::string(5000, 'x') << '\n';
        return line.str();
    };
    // Each writer says when it is half way, then waits for the word to go on: at least one
    // rotation falls between its lines whatever the pace.
    int halfWay[2];
    int goOn[2];
    ASSERT_EQ(::pipe(halfWay), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    for (int w = 0; w < Writers; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AppendFile file;
            std::string problem;
            bool wrote = file.Open(WidePath(log), problem);
            char word = 'h';
            for (int n = 0; wrote && n < LinesEach; ++n) {
                if (n == LinesEach / 2) {
                    wrote = ::write(halfWay[1], &word, 1) == 1 && ::read(goOn[0], &word, 1) == 1;
                }
                wrote = wrote && file.Append(lineOf(w, n), problem);
            }
            ::_exit(wrote ? 0 : 1);
        }
    }
    int rotations = 0;
    const auto rotate = [&log, &rotations] {
        ++rotations;
        fs::rename(log, log.string() + "." + std::to_string(rotations));
        ::close(::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    };
    char word = 0;
    for (int w = 0; w < Writers; ++w) {
        ASSERT_EQ(::read(halfWay[0], &word, 1), 1);
    }
    rotate();
    for (int w = 0; w < Writers; ++w) {
        ASSERT_EQ(::write(goOn[1], "g", 1), 1);
    }
    // Then as logrotate does by default, each time the file at the path has a line, until
    // both writers are done.
    int running = Writers;
    while (running > 0) {
        std::error_code ec;
        if (fs::file_size(log, ec) > 0 && !ec) {
            rotate();
        }
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended > 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            --running;
        }
    }
    for (const int end : {halfWay[0], halfWay[1], goOn[0], goOn[1]}) {
        ::close(end);
    }
    std::map<std::string, int> seen;
    for (const fs::directory_entry& entry : fs::directory_iterator(log.parent_path())) {
        std::istringstream lines(ReadBytes(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            ++seen[line + '\n'];
        }
    }
    std::map<std::string, int> expected;
    for (int w = 0; w < Writers; ++w) {
        for (int n = 0; n < LinesEach; ++n) {
            expected[lineOf(w, n)] = 1;
        }
    }
    EXPECT_TRUE(seen == expected) << seen.size() << " different lines, " << expected.size()
                                  << " written";
}
