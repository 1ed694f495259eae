/*
 * Checks what is read from a firmware file before a station starts: its name, processor, record
 * count and digest, or the reason it is refused. Accepted files are tried under folder and file
 * names in several scripts, and the copy to be sent is compared with the source byte for byte.
 * Refused files are also given to the real qvx-flash program, whose error output must match the
 * header's refusal.
 */
#include "../../station_window/StationHeader.h"
#include "../../platform/services/text.h"
#include "support/LoaderTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Two records and a processor line, which does not count as a record. The digest below belongs to
// exactly these bytes, so a change to one needs a change to the other.
const std::string Content = "REC00001:\nREC00002:\n;PIC18F4550\n";
const std::string ContentSha256 =
    "120206e65d0db32d3f4961fa37682d8e65acc4840c826bac1bd45571b04c41a3";

// What `qvx-flash station FILE` says on its standard error when it refuses the file.
std::string StationRefusal(const std::string& file, const fs::path& errFile) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
        ::execl(QVX_FLASH_BINARY, "qvx-flash", "station", file.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    for (int i = 0; i < 6000 && ::waitpid(pid, &status, WNOHANG) != pid; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    if (!WIFEXITED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return "(did not end)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 1);
    return ReadBytes(errFile);
}

} // namespace

TEST(StationHeader, ShowsTheFileItsProcessorRecordsAndDigestWhateverItsFolder) {
    for (const char* name : {"Müller/fw.hex", "张伟/固件.hex", "😀 fw/MAIN.HEX", "plain/fw.hex"}) {
        SCOPED_TRACE(name);
        ResetLoaderState();
        TempDir dir;
        const fs::path file = dir.Write(name, Content);
        const fs::path log = dir.path() / "Müller" / "station.jsonl";
        const std::wstring logPath = WidenAnsi(log.string());
        const StationHeader header = ReadStationHeader(file.string(), logPath);
        EXPECT_EQ(header.refusal, L"");
        // The loader's own text for a name from the command line.
        EXPECT_EQ(header.fileName, WidenAnsi(file.filename().string()));
        EXPECT_EQ(header.path, WidenAnsi(file.string()));
        EXPECT_EQ(header.processor, L"PIC18F4550");
        EXPECT_EQ(header.records, 2u);
        EXPECT_EQ(header.sha256, ContentSha256);
        // The lead is the first eight digits of the digest.
        EXPECT_EQ(header.sha256Lead, "120206e6");
        EXPECT_EQ(header.logPath, logPath);
        // What the station is then set up with.
        EXPECT_EQ(header.firmware.scan.path, header.path);
        EXPECT_EQ(header.firmware.sha256, ContentSha256);
        // Reading the header also leaves a .bin beside the source, named after its stem: fw.hex
        // gives fw.bin.
        EXPECT_TRUE(fs::exists(file.parent_path() / (file.stem().string() + ".bin")));
        // Its transfers send the station's own copy of the bytes read, under the file's
        // own name, so that its kind and its messages are the file's.
        const fs::path copy = FileSystemName(header.firmware.SendPath());
        EXPECT_NE(copy, file);
        EXPECT_EQ(copy.filename(), file.filename());
        EXPECT_EQ(ReadBytes(copy), Content);
    }
}

TEST(StationHeader, AFileThatCannotBeSentWholeIsRefusedWithTheReasonQvxFlashGives) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.hex");
    struct Case {
        std::string file;
        const wchar_t* reason;
    };
    // The long line has 120 characters against a limit of 99. In the damaged record the bytes 00,
    // 00, 00 and 01 add up to 01, so the checksum would have to be FF to bring the sum to 00; it
    // is FE.
    for (const Case& c : {
             Case{(dir.path() / "missing.hex").string(), L"no such file"},
             Case{(dir.path() / "folder.hex").string(), L"is a folder, not a file"},
             Case{dir.Write("empty.hex", "").string(), L"is empty"},
             Case{dir.Write("long.hex", "A\n" + std::string(120, 'L') + "\n").string(),
                  L"line 2 is longer than 99 characters; the file cannot be sent whole"},
             Case{dir.Write("short.bin", "fewer than a block").string(), L"holds no records"},
             Case{dir.Write("damaged.hex", ";PIC18F4550\n:00000001FE\n").string(),
                  L"line 2: the checksum does not add up (the file is damaged); the file "
                  L"cannot be sent whole"},
         }) {
        SCOPED_TRACE(c.file);
        ResetLoaderState();
        const StationHeader header = ReadStationHeader(c.file, L"");
        EXPECT_NE(header.refusal.find(c.reason), std::wstring::npos);
        // A refused file has no digest, but its name is still filled in.
        EXPECT_EQ(header.sha256, "");
        EXPECT_EQ(header.fileName, WidenAnsi(fs::path(c.file).filename().string()));
        const std::string said = StationRefusal(c.file, dir.path() / "err.txt");
        // Narrowed character by character, which holds only while the refusal, including any path
        // in it, is plain ASCII.
        EXPECT_EQ(said,
                  "qvx-flash: " + std::string(header.refusal.begin(), header.refusal.end()) + "\n");
    }
}
