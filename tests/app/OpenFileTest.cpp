/*
 * Drives the Open File button with the file dialog's answer given in advance, and checks what a
 * chosen, refused or cancelled file leaves behind. A click on the button scans the chosen file,
 * updates loaderState and the controls, and for a line file may write a .bin copy beside it.
 * Refusals arrive as message boxes, which the fixture collects. NextFileChoice must come before
 * the click that uses it, and tests that count boxes over several files clear them in between.
 */
#include "../../app/StatusFontOwner.h"
#include "../../app/resource.h"
#include "../../firmware/ScanFirmwareFile.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/qt/window_handle.h"
#include "support/IntelHex.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/WindowTestFixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class OpenFile : public WindowTest {
protected:
    // The base fixture is set up first, then a controller is made present, so that a disabled Send
    // button in these tests comes from the file unless a test changes the port itself.
    void SetUp() override {
        WindowTest::SetUp();
        WithController(L"COM3");
    }
    // The test framework builds a new fixture object for every test, so each test starts with its
    // own folder.
    TempDir dir;
};

} // namespace

TEST_F(OpenFile, ChoosingALineFileScansItAndWritesTheBlockCopy) {
    OpenWindow();
    const fs::path file = dir.Write("main.hex", "A\nB\n;PIC18F4550\n");
    NextFileChoice(file.wstring());
    Click(IDC_OPEN_FILE);

    ASSERT_EQ(fileDialogRequests.size(), 1u);
    const FileDialogRequest& request = fileDialogRequests[0];
    EXPECT_TRUE(request.openDialog);
    EXPECT_EQ(request.defaultExtension, L"bin");
    EXPECT_EQ(request.initialFileName, L"*.bin");
    EXPECT_EQ(request.filter,
              L"Bin Files (*.bin)|*.bin|Hex Files (*.hex)|*.hex|All Files (*.*)|*.*||");
    EXPECT_EQ(request.flags,
              OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE | OFN_NONETWORKBUTTON | OFN_DONTADDTORECENT);

    EXPECT_EQ(loaderState.FirmwarePath, file.wstring());
    // A and B are the records. The line that starts with a semicolon names the processor and isn't
    // counted.
    EXPECT_EQ(loaderState.TotalRecords.load(), 2u);
    EXPECT_EQ(dialog->GetWindowText(), L"QVX Loader - main.hex");
    EXPECT_EQ(Control(IDC_FILE_NAME).GetWindowText(), file.wstring());
    EXPECT_FALSE(Control(IDC_FILE_NAME).IsWindowEnabled());
    EXPECT_TRUE(Control(IDC_PROCESSOR_TEXT).IsWindowVisible());
    EXPECT_EQ(Control(IDC_PROCESSOR_TEXT).GetWindowText(), L"PIC18F4550");
    EXPECT_FALSE(Control(IDC_WARNING_TEXT).IsWindowVisible());
    EXPECT_EQ(Control(IDC_WARNING_TEXT).GetWindowText(),
              L"DO NOT UNPLUG POWER OR USB CABLE UNTIL FINISHED!!");
    EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled());
    EXPECT_TRUE(fs::exists(dir.path() / "main.bin"));
    EXPECT_TRUE(WidgetOf(*dialog)->isVisible());
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(OpenFile, HexInAnyCaseIsALineFileWithItsCopyBesideIt) {
    OpenWindow();
    struct Case {
        std::string name;
        std::string copyName;
    };
    // The copy keeps the name's own case and bytes and changes only the extension. One literal is
    // split after its escape because the letter b that follows would be read as a further hex
    // digit.
    for (const Case& c : {Case{"MAIN.HEX", "MAIN.bin"}, Case{"app.Hex", "app.bin"},
                          Case{"\xc3\x9c"
                               "bung.HEX",
                               "\xc3\x9c"
                               "bung.bin"},
                          Case{"\xe5\xbc\xa0\xe4\xbc\x9f.hex", "\xe5\xbc\xa0\xe4\xbc\x9f.bin"}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.Write(c.name, "A\nB\n;PIC18F4550\n");
        NextFileChoice(WidenAnsi(file.string()));
        Click(IDC_OPEN_FILE);
        EXPECT_EQ(loaderState.TotalRecords.load(), 2u);
        EXPECT_EQ(Control(IDC_PROCESSOR_TEXT).GetWindowText(), L"PIC18F4550");
        EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled());
        // The copy holds a block of 100 bytes for every line, the processor line included: 3 * 100
        // = 300, although only 2 records are counted.
        EXPECT_EQ(ReadBytes(dir.path() / c.copyName).size(), 300u);
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

// Reading a pipe waits until someone writes to it: the window refuses it unread, with
// the reason the terminal tool gives, and goes on answering.
TEST_F(OpenFile, WhatIsNotARegularFileIsRefusedBeforeItIsRead) {
    OpenWindow();
    // A good file is loaded first, so that Send is enabled and the refusals below have something
    // to turn off.
    const fs::path good = dir.Write("good.hex", "A\n;PIC\n");
    NextFileChoice(good.wstring());
    Click(IDC_OPEN_FILE);
    ASSERT_TRUE(Control(IDC_SEND).IsWindowEnabled());

    const fs::path pipe = dir.path() / "y.hex";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const fs::path folder = dir.path() / "z.hex";
    fs::create_directory(folder);
    // Should the window read the pipe after all, a writer ends its wait after a generous
    // limit, so that the test fails instead of hanging.
    std::atomic<bool> answered{false};
    std::atomic<bool> writerNeeded{false};
    std::thread writer([&] {
        // The wait ends with true as soon as the window has answered, and with false when the
        // limit passes; only then does the thread step in.
        if (!WaitUntil([&] { return answered.load(); })) {
            writerNeeded = true;
            // Without O_NONBLOCK this open would itself wait for a reader. With it, the open fails
            // at once if nobody reads the pipe; if the window does, opening and closing gives its
            // read an end of file.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    });
    struct Case {
        fs::path path;
        std::string what;
    };
    for (const Case& c :
         {Case{pipe, "is not a regular file"}, Case{folder, "is a folder, not a file"}}) {
        SCOPED_TRACE(c.path.string());
        // Boxes of the previous case are dropped, so that the comparison below sees just this
        // file's message.
        ForgetMessageBoxes();
        NextFileChoice(c.path.wstring());
        Click(IDC_OPEN_FILE);
        QCoreApplication::processEvents();
        // Not ASSERT: the writer thread must be joined below.
        EXPECT_EQ(MessageBoxes(),
                  std::vector<std::wstring>{c.path.wstring() + L": " + WidenAnsi(c.what) +
                                            L"; choose a firmware file (.hex or .bin)"});
        EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
        EXPECT_FALSE(Control(IDC_PROCESSOR_TEXT).IsWindowVisible());
    }
    // The flag must be set before the join, or the writer would wait out its whole limit and
    // report that it was needed.
    answered = true;
    writer.join();
    EXPECT_FALSE(writerNeeded);
    EXPECT_FALSE(fs::exists(dir.path() / "y.bin"));

    // Scanning again and sending find nothing to send.
    dialog->OnScanForController();
    EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
    NextFileChoice(good.wstring());
    Click(IDC_OPEN_FILE);
    EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled());
}

TEST_F(OpenFile, ChoosingABlockFileAsksForNoCopy) {
    OpenWindow();
    std::string block(100, '\0');
    // Five characters replace five, so the block stays 100 bytes long. The file is then two
    // blocks: one record of zeros and one block naming the processor, which gives a count of 1.
    block.replace(0, 5, ";PICB");
    const fs::path file = dir.Write("fw.bin", std::string(100, '\0') + block);
    NextFileChoice(file.wstring());
    Click(IDC_OPEN_FILE);
    EXPECT_EQ(loaderState.TotalRecords.load(), 1u);
    EXPECT_EQ(Control(IDC_PROCESSOR_TEXT).GetWindowText(), L"PICB");
    // The chosen file is the sole entry in the folder, so no copy was written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(OpenFile, SendRuleFollowsThePortText) {
    const fs::path file = dir.Write("fw.hex", "A\n;PIC\n");
    struct Case {
        std::wstring port;
        bool enabled;
    };
    // The rule compares the port with one exact text: the missing-controller text disables Send,
    // while an empty port or "none" leaves it enabled.
    for (const Case& c : {Case{L"ttyACM0", true}, Case{L"none", true}, Case{L"None found", true},
                          Case{L"", true}, Case{ControllerMissingText, false}}) {
        SCOPED_TRACE(std::string(c.port.begin(), c.port.end()));
        OpenWindow();
        // The port is replaced after the window has opened, because opening looks up the
        // controller and would overwrite it with COM3.
        loaderState.ControllerPort = c.port;
        NextFileChoice(file.wstring());
        Click(IDC_OPEN_FILE);
        EXPECT_EQ(Control(IDC_SEND).IsWindowEnabled() != FALSE, c.enabled);
    }
}

TEST_F(OpenFile, CancelShowsFileNotLoadedAndKeepsTheEarlierFile) {
    OpenWindow();
    const fs::path file = dir.Write("main.hex", "A\nB\n;PIC18\n");
    NextFileChoice(file.wstring());
    Click(IDC_OPEN_FILE);
    const int fontsBefore = LiveFontCountForTesting();
    // A font the warning used before (an earlier test's) goes once the new one is shown.
    const int released = StatusFont.FontInUse() != nullptr ? 1 : 0;

    NextFileChoice(std::nullopt);
    Click(IDC_OPEN_FILE);
    // A cancel clears the window's view of the file but not the state: path, record count and
    // title still belong to the earlier file, while the box shows (none) and Send is disabled.
    EXPECT_EQ(loaderState.FirmwarePath, file.wstring());
    EXPECT_EQ(loaderState.TotalRecords.load(), 2u);
    EXPECT_EQ(dialog->GetWindowText(), L"QVX Loader - main.hex");
    EXPECT_EQ(Control(IDC_FILE_NAME).GetWindowText(), L"(none)");
    EXPECT_FALSE(Control(IDC_FILE_NAME).IsWindowEnabled());
    EXPECT_FALSE(Control(IDC_PROCESSOR_TEXT).IsWindowVisible());
    EXPECT_FALSE(Control(IDC_LINE_TEXT).IsWindowVisible());
    EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
    EXPECT_TRUE(Control(IDC_WARNING_TEXT).IsWindowVisible());
    EXPECT_EQ(Control(IDC_WARNING_TEXT).GetWindowText(), L"File Not Loaded!!");

    // The warning is drawn in the cancel font, which the window owns.
    HFONT font = Control(IDC_WARNING_TEXT).GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, StatusFont.FontInUse());
    EXPECT_TRUE(font->italic);
    EXPECT_EQ(font->height, 22);
    EXPECT_EQ(font->face, L"Arial");
    EXPECT_EQ(LiveFontCountForTesting(), fontsBefore + 1 - released);

    // A second cancel replaces the font and releases the first once it is no longer used.
    NextFileChoice(std::nullopt);
    Click(IDC_OPEN_FILE);
    // The first font may already be released here, so its pointer is compared but must not be
    // followed. The unchanged count shows that one font replaced the other.
    EXPECT_NE(Control(IDC_WARNING_TEXT).GetFont(), font);
    EXPECT_EQ(LiveFontCountForTesting(), fontsBefore + 1 - released);
}

TEST_F(OpenFile, CancelWithoutAnEarlierFile) {
    OpenWindow();
    NextFileChoice(std::nullopt);
    Click(IDC_OPEN_FILE);
    EXPECT_TRUE(loaderState.FirmwarePath.empty());
    EXPECT_EQ(dialog->GetWindowText(), L"Velkar Bootloader");
    EXPECT_EQ(Control(IDC_WARNING_TEXT).GetWindowText(), L"File Not Loaded!!");
}

TEST_F(OpenFile, AFileThatCannotBeSentWholeIsRefusedEverywhere) {
    OpenWindow();
    const fs::path good = dir.Write("good.hex", "A\n;PIC\n");
    NextFileChoice(good.wstring());
    Click(IDC_OPEN_FILE);
    ASSERT_TRUE(Control(IDC_SEND).IsWindowEnabled());

    const fs::path bad = dir.Write("bad.hex", "A\nB\n" + std::string(100, 'x') + "\n;PIC\n");
    NextFileChoice(bad.wstring());
    Click(IDC_OPEN_FILE);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0], L"Line 3 of this file is longer than 99 characters.\n"
                                 L"The file cannot be sent whole. Choose another file.");
    EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());

    dialog->OnScanForController();
    EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
    // The handler is called directly, past the disabled button: it has to refuse the file itself,
    // with no progress bar, no active transfer and no line sent.
    dialog->OnSendToController();
    EXPECT_FALSE(Control(IDC_PROGRESS).IsWindowVisible());
    EXPECT_FALSE(loaderState.TransferActive.load());
    EXPECT_EQ(loaderState.LinesSent.load(), 0u);

    NextFileChoice(good.wstring());
    Click(IDC_OPEN_FILE);
    EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled());
}

// A damaged line file is refused with the line where its damage is, as qvx-flash says
// it; the processor it names is still shown, and its block copy written.
TEST_F(OpenFile, ADamagedFileIsRefusedWithItsLine) {
    OpenWindow();
    std::string content = IntelHexData(40, "\r\n") + ";PIC18F4550\r\n";
    const std::size_t line36 = 35 * 45;
    // The changed character, 20 into the line, is a data digit. It is swapped for another valid
    // hex digit that differs from it, so the line still parses and only its checksum is wrong.
    content[line36 + 20] = content[line36 + 20] == 'A' ? 'B' : 'A';
    const fs::path damaged = dir.Write("DAMAGED.HEX", content);
    NextFileChoice(damaged.wstring());
    Click(IDC_OPEN_FILE);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0], L"Line 36: the checksum does not add up (the file is damaged).\n"
                                 L"The file cannot be sent whole. Choose another file.");
    EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
    EXPECT_TRUE(Control(IDC_PROCESSOR_TEXT).IsWindowVisible());
    EXPECT_EQ(Control(IDC_PROCESSOR_TEXT).GetWindowText(), L"PIC18F4550");
    EXPECT_TRUE(fs::exists(dir.path() / "DAMAGED.bin"));

    const fs::path good = dir.Write("good.hex", IntelHexData(40) + ";PIC18F4550\n");
    NextFileChoice(good.wstring());
    Click(IDC_OPEN_FILE);
    // The count is still 1, the box from the damaged file: the good one brought no message.
    EXPECT_EQ(MessageBoxes().size(), 1u);
    EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled());
}

TEST_F(OpenFile, AFileThatCannotBeReadOrCountedIsRefusedWithItsReason) {
    OpenWindow();
    struct Case {
        const char* name;
        std::wstring path;
        std::uint64_t countStart;
        std::wstring message;
    };
    const fs::path two = dir.Write("two.hex", "A\nB\n");
    // Reading /proc/self/mem from its start fails with an input/output error, because nothing is
    // mapped at address 0. In the second case the count starts at 4294967294: A brings it to
    // 4294967295, the largest 32-bit value, and B would pass it.
    for (const Case& c : {Case{"ReadError", L"/proc/self/mem", 0,
                               L"The file could not be read (Input/output error).\n"
                               L"The file cannot be sent whole. Choose another file."},
                          Case{"CountWraps", two.wstring(), 0xFFFFFFFEu,
                               L"This file holds more than 4294967295 records.\n"
                               L"The file cannot be sent whole. Choose another file."}}) {
        SCOPED_TRACE(c.name);
        ForgetMessageBoxes();
        SetScanCountStartForTesting(c.countStart);
        NextFileChoice(c.path);
        Click(IDC_OPEN_FILE);
        // The start value is put back before the assertions, since a failed ASSERT leaves the test
        // at once and later tests would count from the wrong number.
        SetScanCountStartForTesting(0);
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxes()[0], c.message);
        EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
    }
    // Unlike the file with a bad checksum, a file whose records can't be counted leaves no copy.
    EXPECT_FALSE(fs::exists(dir.path() / "two.bin"));
}

TEST_F(OpenFile, ABlockCopyThatCannotBeWrittenGoesToTheDebuggerOutput) {
    OpenWindow();
    const fs::path file = dir.Write("main.hex", "A\n;PIC\n");
    // A folder under the copy's name makes the write fail whatever rights the user running the
    // test has; a read-only folder wouldn't stop root.
    fs::create_directory(dir.path() / "main.bin");
    NextFileChoice(file.wstring());
    Click(IDC_OPEN_FILE);
    const std::wstring expected =
        L"Block copy not written: " + (dir.path() / "main.bin").wstring() + L": is a folder\n";
    const std::vector<std::wstring> lines = DebugLines();
    // The line is searched for among all the debug lines, so other output doesn't fail the test.
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
    EXPECT_TRUE(MessageBoxes().empty());
    // The file itself can be sent; the copy is only a copy.
    EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled());
    EXPECT_TRUE(fs::is_directory(dir.path() / "main.bin"));
}

TEST_F(OpenFile, ANameThatIsNotTextIsShownWithAMarkAndOpenedAsItIs) {
    OpenWindow();
    // A single \xe9 byte before the dot isn't valid UTF-8, yet Linux accepts it in a file name.
    const fs::path file = dir.Write("lat\xe9.hex", "A\n;PIC\n");
    const std::wstring chosen = WidenAnsi(file.string());
    NextFileChoice(chosen);
    Click(IDC_OPEN_FILE);
    // The stored path keeps the original byte, since the file is opened by it. Only the texts on
    // screen carry the replacement mark U+FFFD, so they can't be used to find the file again.
    EXPECT_EQ(loaderState.FirmwarePath, chosen);
    EXPECT_EQ(Control(IDC_FILE_NAME).GetWindowText(),
              WidenAnsi(dir.path().string()) + L"/lat\uFFFD.hex");
    EXPECT_EQ(dialog->GetWindowText(), L"QVX Loader - lat\uFFFD.hex");
    EXPECT_EQ(Control(IDC_PROCESSOR_TEXT).GetWindowText(), L"PIC");
    // The copy's name is made from the stored path and not from the shown text, so it has the same
    // byte.
    EXPECT_TRUE(fs::exists(dir.path() / "lat\xe9.bin"));
}
