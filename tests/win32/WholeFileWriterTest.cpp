// The block copy's writer and the file-name text on Windows, on a real folder.
#include "../../platform/services/text.h"
#include "../../platform/services/whole_file_writer.h"
#include "../../platform/windows/win32_names/windows_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test works in a folder named after the process and the test, so runs side by side do not
// meet and the entry counts see only the test's own files.
class WholeFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("whole-file-" + std::to_string(GetCurrentProcessId()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::wstring Path(const wchar_t* name) const { return (folder / name).wstring(); }
    static std::string Read(const std::wstring& path) {
        std::ifstream in(fs::path(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Put(const std::wstring& path, const std::string& bytes) {
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before a writer touches it.
        std::ofstream(fs::path(path), std::ios::binary) << bytes;
    }
    // Every name in the folder, hidden ones too.
    std::size_t Entries() const {
        // Directory iteration skips the dot entries but counts subfolders, so a leftover temporary
        // file raises the count.
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
};

TEST_F(WholeFileWriterTest, ReplacesTheTargetWholeAndLeavesNoTemporary) {
    const std::wstring target = Path(L"main.bin");
    Put(target, "old contents, longer than the new ones");
    const std::string copy(200 * 1024, 'x'); // more than one flush
    WholeFileWriter writer(target);
    writer.Write(copy.data(), copy.size());
    EXPECT_EQ(Read(target), "old contents, longer than the new ones"); // not yet
    ASSERT_TRUE(writer.Commit()) << std::string(writer.Failure().begin(), writer.Failure().end());
    EXPECT_EQ(Read(target), copy);
    EXPECT_EQ(Entries(), 1u);
    // A missing file fails here as well: INVALID_FILE_ATTRIBUTES has all bits set, the hidden one
    // included.
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WholeFileWriterTest, DiscardedOrDestroyedLeavesTheTargetAsItWas) {
    const std::wstring target = Path(L"main.bin");
    Put(target, "good");
    {
        // The two blocks end each writer's life before the checks: the first gives up explicitly,
        // the second only goes out of scope without a commit.
        WholeFileWriter writer(target);
        writer.Write("partial", 7);
        writer.Discard();
    }
    {
        WholeFileWriter writer(target);
        writer.Write("partial", 7);
    }
    EXPECT_EQ(Read(target), "good");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(WholeFileWriterTest, ATargetThatCannotBeReplacedSaysWhyAndWritesNothing) {
    const std::wstring readOnly = Path(L"readonly.bin");
    Put(readOnly, "kept");
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    fs::create_directory(folder / L"folder.bin");
    // Three different obstacles: a read-only file, a folder standing where the file should go, and
    // a parent folder that does not exist.
    for (const std::wstring& target : {readOnly, Path(L"folder.bin"), Path(L"missing\\main.bin")}) {
        WholeFileWriter writer(target);
        writer.Write("new", 3);
        EXPECT_FALSE(writer.Commit());
        // rfind from position 0 is a prefix test: the message must open with the target's full
        // path, followed by the reason.
        EXPECT_EQ(writer.Failure().rfind(target + L": ", 0), 0u);
    }
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Read(readOnly), "kept");
    // The two entries are the read-only file and folder.bin; a temporary left by any of the three
    // attempts would make it more.
    EXPECT_EQ(Entries(), 2u);
}

TEST(FileNameText, EveryByteComesBackAndNoneShowsAsAKeptByte) {
    std::string bytes;
    // Counting starts at 1 because a file name cannot hold a NUL.
    for (int value = 1; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    const std::wstring wide = WidenAnsi(bytes);
    EXPECT_EQ(FileSystemName(wide), bytes);
    for (const wchar_t ch : DisplayText(wide)) {
        // The range is 0xDC00 plus a byte from 0x80 to 0xFF, all unpaired low surrogates, which
        // have no place in text meant for display.
        EXPECT_FALSE(ch >= 0xDC80 && ch <= 0xDCFF);
    }
    EXPECT_EQ(NarrowForLocale(L"main.hex"), "main.hex");
}

TEST(FileNameText, EveryWideNameComesBackFromUtf8) {
    // The literal is split because a hex escape takes every hex digit after it: the b of "bung"
    // would join \x9C.
    EXPECT_EQ(Utf8Text(L"C:\\fw\\Übung.hex"), "C:\\fw\\\xC3\x9C"
                                              "bung.hex");
    // With 16-bit wchar_t this is the pair D83D DD25, which must become one four-byte sequence for
    // U+1F525, not two of three bytes.
    EXPECT_EQ(Utf8Text(L"🔥"), "\xF0\x9F\x94\xA5");
    // A name may hold a surrogate without its pair; it comes back all the same.
    for (const std::wstring& name :
         {std::wstring(L"C:\\users\\张伟\\固件\\main.hex"), std::wstring(L"😀 Emoji"),
          std::wstring(L"a\xD800"
                       L"b"),
          std::wstring(L"\xDC00"), std::wstring(L"x\xDBFF")}) {
        EXPECT_EQ(WidenUtf8(Utf8Text(name)), name);
    }
    EXPECT_EQ(ArgumentText("r\xC3\xA9sum\xC3\xA9.hex"), L"résumé.hex");
}

} // namespace
