// The demo as a user starts it, ended as a desktop or a terminal ends it.

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Spawns the demo binary with a copy of this process's environment and returns its process id, or
// -1 when the spawn fails; the caller must end and reap the child.
pid_t StartDemo() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        // These pointers lead into the strings' own storage, so environment must be complete
        // before this loop: a later insertion could move the strings and leave envp dangling.
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // The child starts with every signal's default action, whatever this process ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char* const argv[] = {const_cast<char*>(QVX_DEMO_BINARY), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, QVX_DEMO_BINARY, nullptr, &attributes, argv, envp.data()) != 0) {
        pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The folder the demo's file dialog opens on: its working folder, once it holds the
// samples.
fs::path DialogFolder(pid_t pid) {
    fs::path folder;
    const bool found = WaitUntil([&] {
        std::error_code error;
        // The link fails to resolve once the process is gone, and it points elsewhere until the
        // demo has changed folder, so both cases just poll again. An empty path comes back when
        // the wait runs out.
        folder = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
        return !error && fs::exists(folder / "demo.hex", error);
    });
    return found ? folder : fs::path();
}

} // namespace

TEST(Demo, OpensOnItsSamplesAndRemovesThemWhenEndedBySignal) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        const pid_t pid = StartDemo();
        ASSERT_GT(pid, 0);
        const fs::path samples = DialogFolder(pid);
        const fs::path folder = samples.parent_path();
        EXPECT_EQ(samples.filename(), "samples");
        EXPECT_EQ(folder.filename().string().rfind("qvx-bootloader-demo-", 0), 0u) << folder;
        EXPECT_TRUE(fs::exists(samples / "demo.bin"));

        ::kill(pid, signal);
        int status = 0;
        // Waiting for the process to end comes before the folder check, so the removal can't still
        // be under way. The status must show death by the same signal, not an ordinary exit.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // When no folder was found the path is empty and can't exist, so this check would pass
        // without proving a removal.
        if (!samples.empty()) {
            EXPECT_FALSE(fs::exists(folder)) << folder;
        }
    }
}
