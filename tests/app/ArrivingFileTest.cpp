// Firmware files from outside the file dialog, dropped on the window from a file
// manager. Each is opened as the dialog opens a chosen file.
#include "../../app/resource.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/qt/window_handle.h"
#include "simulator/SimulatedController.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/WindowTestFixture.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string Firmware = "A\nB\n;PIC18F4550\n";

// Names as users give them, in folders of such names too.
const std::vector<std::string> Names = {
    "M\xc3\xbcller/Documents/main.hex",                      // Müller
    "\xe5\xbc\xa0\xe4\xbc\x9f/\xe5\x9b\xba\xe4\xbb\xb6.hex", // 张伟/固件.hex
    "\xf0\x9f\x98\x80 Emoji/\xf0\x9f\x94\xa5"
    "fw.hex", // 😀 Emoji/🔥fw.hex
    "FW/MAIN.HEX",
};

class ArrivingFile : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        WithController(L"COM3");
    }

    // Drags `files` over the window and drops them as a file manager does; whether the
    // window took the drag.
    bool Drop(const std::vector<fs::path>& files) const {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& file : files) {
            urls.push_back(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
        }
        data.setUrls(urls);
        return DropData(data);
    }
    bool DropData(const QMimeData& data) const {
        QWidget* window = WidgetOf(*dialog);
        const QPoint at = window->rect().center();
        // Not taken unless the window takes it.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(window, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }

    void ExpectOpened(const fs::path& file) {
        const std::wstring path = WidenAnsi(file.string());
        EXPECT_EQ(loaderState.FirmwarePath, path);
        EXPECT_EQ(Control(IDC_FILE_NAME).GetWindowText(), DisplayText(path));
        EXPECT_EQ(dialog->GetWindowText(),
                  L"QVX Loader - " + DisplayText(WidenAnsi(file.filename().string())));
        EXPECT_TRUE(Control(IDC_PROCESSOR_TEXT).IsWindowVisible());
        EXPECT_EQ(Control(IDC_PROCESSOR_TEXT).GetWindowText(), L"PIC18F4550");
        EXPECT_EQ(loaderState.TotalRecords.load(), 2u);
        EXPECT_FALSE(Control(IDC_WARNING_TEXT).IsWindowVisible());
        EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled());
        EXPECT_EQ(ReadBytes(fs::path(file).replace_extension(".bin")).size(), 300u);
        EXPECT_TRUE(MessageBoxes().empty());
    }

    TempDir dir;
};

} // namespace

TEST_F(ArrivingFile, DroppedItOpensAsIfChosenInTheDialog) {
    for (const std::string& name : Names) {
        SCOPED_TRACE(name);
        ResetLoaderState();
        const fs::path file = dir.Write(name, Firmware);
        fs::remove(fs::path(file).replace_extension(".bin"));
        OpenWindow();
        // After a cancelled dialog, whose warning a file that arrives takes away.
        NextFileChoice(std::nullopt);
        Click(IDC_OPEN_FILE);
        ASSERT_TRUE(Control(IDC_WARNING_TEXT).IsWindowVisible());
        EXPECT_TRUE(Drop({file}));
        ExpectOpened(file);
    }
}

TEST_F(ArrivingFile, WhatCannotBeOpenedIsRefusedWithItsReasonAndChangesNothing) {
    const fs::path good = dir.Write("good.hex", Firmware);
    const fs::path other = dir.Write("other.hex", Firmware);
    fs::create_directory(dir.path() / "folder.hex");
    const fs::path missingFile = dir.path() / "missing.hex";
    const fs::path folderFile = dir.path() / "folder.hex";
    const std::wstring missing = WidenAnsi(missingFile.string());
    const std::wstring folder = WidenAnsi(folderFile.string());
    const std::wstring several = L"2 files were given at once, and the loader opens one firmware "
                                 L"file at a time. Give it only the file to send.";
    struct Case {
        const char* name;
        std::vector<fs::path> files;
        std::wstring message;
    };
    for (const Case& c :
         {Case{"missing",
               {missingFile},
               missing + L": cannot be found; choose a firmware file (.hex or .bin)"},
          Case{"folder",
               {folderFile},
               folder + L": is a folder, not a file; choose a firmware file "
                        L"(.hex or .bin)"},
          Case{"two files", {good, other}, several}}) {
        SCOPED_TRACE(c.name);
        ResetLoaderState();
        ForgetMessageBoxes();
        OpenWindow();
        EXPECT_TRUE(Drop(c.files));
        EXPECT_EQ(MessageBoxes(), std::vector<std::wstring>{c.message});
        EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
        EXPECT_FALSE(Control(IDC_PROCESSOR_TEXT).IsWindowVisible());
    }

    // Dropped on a window with a file open, none of them takes its place, except the
    // folder, which the dialog's own refusal handles as it does when it is chosen there.
    OpenWindow();
    NextFileChoice(WidenAnsi(good.string()));
    Click(IDC_OPEN_FILE);
    ForgetMessageBoxes();
    EXPECT_TRUE(Drop({good, other}));
    EXPECT_TRUE(Drop({dir.path() / "missing.hex"}));
    EXPECT_EQ(MessageBoxes(),
              (std::vector<std::wstring>{
                  several, missing + L": cannot be found; choose a firmware file (.hex or .bin)"}));
    EXPECT_EQ(loaderState.FirmwarePath, WidenAnsi(good.string()));
    EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled());

    // What is not a file on this machine is not taken at all.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/fw.hex"))});
    EXPECT_FALSE(DropData(web));
    QMimeData text;
    text.setText(QStringLiteral("fw.hex"));
    EXPECT_FALSE(DropData(text));
    EXPECT_EQ(MessageBoxes().size(), 2u);
}

// A drop while the window sends a file is refused with what to do, and the transfer
// goes on to its end with the file it started with.
TEST_F(ArrivingFile, ADropDuringATransferIsRefusedAndTheTransferCompletes) {
    SimulatedController controller;
    controller.Hold();
    WithController(controller.PortName());
    OpenWindow();
    std::string content;
    for (int i = 0; i < 300; ++i) {
        content += "RECORD" + std::to_string(i) + "\n";
    }
    const fs::path sent = dir.Write("sent.hex", content + ";PIC18F4550\n");
    const fs::path dropped = dir.Write("dropped.hex", Firmware);
    NextFileChoice(WidenAnsi(sent.string()));
    Click(IDC_OPEN_FILE);
    ASSERT_TRUE(Control(IDC_SEND).IsWindowEnabled());

    bool dropTaken = false;
    bool activeAtDrop = false;
    QTimer during;
    during.setInterval(50);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!loaderState.TransferActive.load()) {
            return;
        }
        during.stop();
        activeAtDrop = true;
        dropTaken = Drop({dropped});
        controller.Release();
    });
    during.start();
    Click(IDC_SEND);

    EXPECT_TRUE(activeAtDrop);
    EXPECT_TRUE(dropTaken);
    EXPECT_EQ(MessageBoxes(),
              std::vector<std::wstring>{WidenAnsi(dropped.string()) +
                                        L" was not opened: a transfer is running. Wait until it "
                                        L"has ended, then open the file again."});
    ASSERT_TRUE(controller.WaitForBytes(content.size(), 30s));
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_TRUE(controller.Received() == content);
    EXPECT_EQ(Control(IDC_STATUS_TEXT).GetWindowText(),
              L"Programming Complete: Controller should reboot.");
    EXPECT_EQ(loaderState.FirmwarePath, WidenAnsi(sent.string()));
    EXPECT_EQ(dialog->GetWindowText(), L"QVX Loader - sent.hex");
    EXPECT_FALSE(fs::exists(dir.path() / "dropped.bin"));

    // Once it has ended, the same drop opens the file.
    ForgetMessageBoxes();
    EXPECT_TRUE(Drop({dropped}));
    EXPECT_EQ(loaderState.FirmwarePath, WidenAnsi(dropped.string()));
    EXPECT_TRUE(MessageBoxes().empty());
}

// A failed transfer has ended before its box is shown, but the window is still the
// transfer's until the box is closed: a drop then is refused too, and the failed view
// follows with the file that was sent.
TEST_F(ArrivingFile, ADropWhileATransfersFailureIsShownIsRefused) {
    UseFastStallClock();
    SimulatedController controller;
    controller.Hold(); // never lets the transfer go on: it stalls
    WithController(controller.PortName());
    OpenWindow();
    const fs::path sent = dir.Write("sent.hex", Firmware);
    const fs::path dropped = dir.Write("dropped.hex", Firmware);
    NextFileChoice(WidenAnsi(sent.string()));
    Click(IDC_OPEN_FILE);
    ASSERT_TRUE(Control(IDC_SEND).IsWindowEnabled());

    std::vector<std::wstring> boxes;
    bool dropTaken = false;
    SetMessageBoxHandler([&](const std::wstring& text) {
        boxes.push_back(text);
        if (boxes.size() == 1) {
            dropTaken = Drop({dropped});
        }
        return IDOK;
    });
    Click(IDC_SEND);

    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind(L"Timeout while sending data from Line: ", 0), 0u);
    EXPECT_TRUE(dropTaken);
    EXPECT_EQ(boxes[1], WidenAnsi(dropped.string()) +
                            L" was not opened: a transfer is running. Wait until it has ended, "
                            L"then open the file again.");
    EXPECT_EQ(loaderState.FirmwarePath, WidenAnsi(sent.string()));
    EXPECT_EQ(dialog->GetWindowText(), L"QVX Loader - sent.hex");
    EXPECT_FALSE(fs::exists(dir.path() / "dropped.bin"));
}
