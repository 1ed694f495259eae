// Starting another program as a watched child: what it gets of its parent (the signal
// mask, no handle), many started at once from several threads, and one that cannot run.
#include "../../platform/services/process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Finished {
    std::string output;
    std::string errors;
    int status;
};

Finished RunToItsEnd(ChildProcess& child) {
    Finished finished{};
    std::thread errorReader([&] {
        std::string bytes;
        while (child.ReadErrors(bytes)) {
            finished.errors += bytes;
        }
    });
    std::string bytes;
    while (child.ReadOutput(bytes)) {
        finished.output += bytes;
    }
    errorReader.join();
    finished.status = child.Wait();
    return finished;
}

std::unique_ptr<ChildProcess> Start(const std::vector<std::wstring>& arguments,
                                    std::string& problem) {
    return StartChildProcess(arguments.front(), arguments, problem);
}

// The value of `field` ("SigBlk") in a /proc status text.
std::string StatusField(const std::string& status, const std::string& field) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return line.substr(line.find_first_not_of(" \t", field.size() + 1));
        }
    }
    return "(none)";
}

void CatchNothing(int) {}

} // namespace

TEST(ChildProcess, StartsWithItsCallersSignalMaskAndNoHandleOfItsParent) {
    // A handle that a careless start would pass on, a signal this thread blocks, and one
    // the parent catches.
    const int parentsFile = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(parentsFile, 3);
    sigset_t blocked;
    sigset_t before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGWINCH);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    struct sigaction catching {};
    struct sigaction previous {};
    catching.sa_handler = CatchNothing;
    ASSERT_EQ(::sigaction(SIGUSR2, &catching, &previous), 0);

    std::string problem;
    auto status = Start({L"/bin/cat", L"/proc/self/status"}, problem);
    auto handles = Start({L"/bin/ls", L"/proc/self/fd"}, problem);
    ::sigaction(SIGUSR2, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(parentsFile);
    ASSERT_NE(status, nullptr) << problem;
    ASSERT_NE(handles, nullptr) << problem;

    const Finished cat = RunToItsEnd(*status);
    EXPECT_EQ(cat.status, 0) << cat.errors;
    // SIGWINCH is signal 28: bit 27 of the mask.
    EXPECT_EQ(StatusField(cat.output, "SigBlk"), "0000000008000000");
    EXPECT_EQ(StatusField(cat.output, "SigCgt"), "0000000000000000");
    // Standard input, output and error, and the folder ls reads.
    const Finished ls = RunToItsEnd(*handles);
    EXPECT_EQ(ls.status, 0) << ls.errors;
    EXPECT_EQ(ls.output, "0\n1\n2\n3\n");
}

TEST(ChildProcess, ManyStartedFromSeveralThreadsAtOnceEachRunsWithItsOwnArguments) {
    constexpr int Threads = 4;
    constexpr int EachThread = 24;
    std::vector<std::vector<Finished>> results(Threads);
    std::vector<std::thread> starters;
    for (int t = 0; t < Threads; ++t) {
        starters.emplace_back([t, &results] {
            std::vector<std::unique_ptr<ChildProcess>> children;
            for (int i = 0; i < EachThread; ++i) {
                std::string problem;
                children.push_back(
                    Start({L"/bin/echo", std::to_wstring(t), std::to_wstring(i)}, problem));
            }
            for (auto& child : children) {
                results[t].push_back(child ? RunToItsEnd(*child) : Finished{"", "", -1});
            }
        });
    }
    for (std::thread& starter : starters) {
        starter.join();
    }
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(results[t].size(), static_cast<std::size_t>(EachThread));
        for (int i = 0; i < EachThread; ++i) {
            EXPECT_EQ(results[t][i].status, 0) << t << " " << i;
            EXPECT_EQ(results[t][i].output, std::to_string(t) + " " + std::to_string(i) + "\n");
        }
    }
}

TEST(ChildProcess, AProgramThatIsMissingIsAProblemAndOneThatCannotRunEndsWith127) {
    TempDir dir;
    std::string problem;
    const std::wstring missing = (dir.path() / "missing").wstring();
    EXPECT_EQ(Start({missing}, problem), nullptr);
    EXPECT_NE(problem.find("No such file or directory"), std::string::npos) << problem;

    // Executable, but neither a program nor a script: exec refuses it in the child.
    const auto notAProgram = dir.Write("not-a-program", "\x01\x02\x03\x04");
    ASSERT_EQ(::chmod(notAProgram.c_str(), 0700), 0);
    problem.clear();
    auto child = Start({notAProgram.wstring()}, problem);
    ASSERT_NE(child, nullptr) << problem;
    EXPECT_EQ(RunToItsEnd(*child).status, 127);
}

TEST(ChildProcess, IsAskedToStopWhenItsParentEndsWithoutAWord) {
    // The child's parent is a process of the test's own that ends at once; its orphan
    // comes to the test, which then sees how it ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int pidPipe[2];
    ASSERT_EQ(::pipe(pidPipe), 0);
    const pid_t parent = ::fork();
    if (parent == 0) {
        std::string problem;
        const auto child = Start({L"/bin/sh", L"-c", L"echo $$; exec sleep 60"}, problem);
        std::string line;
        pid_t pid = -1;
        if (child && child->ReadOutput(line)) {
            pid = std::stoi(line);
        }
        (void)!::write(pidPipe[1], &pid, sizeof pid);
        ::_exit(0); // as if killed: nothing of the child's is closed or asked
    }
    ::close(pidPipe[1]);
    pid_t orphan = -1;
    EXPECT_EQ(::read(pidPipe[0], &orphan, sizeof orphan), static_cast<ssize_t>(sizeof orphan));
    ::close(pidPipe[0]);
    ::waitpid(parent, nullptr, 0);
    ASSERT_GT(orphan, 0);
    int status = 0;
    EXPECT_EQ(::waitpid(orphan, &status, 0), orphan);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}
