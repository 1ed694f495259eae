// The shared log's file on Windows, on a real folder, renamed and emptied while it is open.
#include "../../platform/services/append_file.h"
#include "../../platform/windows/win32_names/windows_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class AppendFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs at the same time out of each other's folders.
        folder = fs::temp_directory_path() /
                 (L"append-file-" + std::to_wstring(GetCurrentProcessId()) + L" Müller 张伟 😀");
        fs::create_directories(folder);
        log = (folder / L"station.jsonl").wstring();
        moved = (folder / L"station.jsonl.1").wstring();
        std::string problem;
        // A fatal failure here keeps the test's body from running, so the tests can use file
        // without checking it.
        ASSERT_TRUE(file.emplace().Open(log, problem)) << problem;
    }
    void TearDown() override {
        file.reset(); // closed, so that its folder can go
        fs::remove_all(folder);
    }

    static std::string Read(const std::wstring& path) {
        std::ifstream in(fs::path(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void AppendOrFail(const std::string& line) {
        std::string problem;
        // A failure here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(file->Append(line, problem)) << problem;
    }

    fs::path folder;
    std::wstring log;
    std::wstring moved;
    std::optional<AppendFile> file;
};

TEST_F(AppendFileTest, AFileRenamedWhileOpenIsLeftAndTheNextLineGoesToItsPath) {
    AppendOrFail("first\n");
    ASSERT_TRUE(MoveFileExW(log.c_str(), moved.c_str(), 0)) << GetLastError();
    AppendOrFail("second\n");
    EXPECT_EQ(Read(moved), "first\n");
    EXPECT_EQ(Read(log), "second\n");

    // Renamed again, with an empty file made in its place before the next line.
    const std::wstring older = (folder / L"station.jsonl.2").wstring();
    ASSERT_TRUE(MoveFileExW(log.c_str(), older.c_str(), 0)) << GetLastError();
    // CREATE_NEW fails if the path is taken, which proves the renamed file has left it. The handle
    // is closed at once because its sharing would keep the next append from opening the path for
    // writing.
    CloseHandle(CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    AppendOrFail("third\n");
    EXPECT_EQ(Read(older), "second\n");
    EXPECT_EQ(Read(log), "third\n");
}

TEST_F(AppendFileTest, AFileCopiedAndEmptiedInPlaceTakesTheNextLineAtItsNewEnd) {
    AppendOrFail("first\n");
    AppendOrFail("second\n");
    ASSERT_TRUE(CopyFileW(log.c_str(), moved.c_str(), TRUE)) << GetLastError();
    // Empties the same file through a second handle, which must share writing to open beside the
    // one that file holds. The two lines took 13 bytes: a third written at that old offset would
    // follow 13 NUL bytes, and the exact comparison below would fail.
    const HANDLE emptying = CreateFileW(log.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(emptying, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(emptying);
    AppendOrFail("third\n");
    EXPECT_EQ(Read(log), "third\n");
    EXPECT_EQ(Read(moved), "first\nsecond\n");
}

TEST_F(AppendFileTest, APathThatCannotBeOpenedAgainFailsTheLineAndWritesItNowhere) {
    AppendOrFail("first\n");
    ASSERT_TRUE(MoveFileExW(log.c_str(), moved.c_str(), 0)) << GetLastError();
    // A folder now holds the log's name, so no file can be opened or created there.
    ASSERT_TRUE(CreateDirectoryW(log.c_str(), nullptr)) << GetLastError();
    std::string problem;
    EXPECT_FALSE(file->Append("second\n", problem));
    // rfind from position 0 matches only at the start, so the error number after the prefix is
    // left open.
    EXPECT_EQ(
        problem.rfind("the file was moved away, and its path cannot be opened again: error ", 0),
        0u)
        << problem;
    // The handle opened first still leads to the moved file, so a line wrongly written through it
    // would show here.
    EXPECT_EQ(Read(moved), "first\n");
}

} // namespace
