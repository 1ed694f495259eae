#include "../../app/resource.h"
#include "../../platform/services/stall_clock.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/qt/window_handle.h"
#include "../../programming/PortChannel.h"
#include "../../state/Progress.h"
#include "simulator/SimulatedController.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/WindowTestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::wstring Complete = L"Programming Complete: Controller should reboot.";
const std::wstring Failed = L"Programming Failed: Scan for the controller and try again.";

std::string Records(int count) {
    std::string content;
    for (int i = 0; i < count; ++i) {
        content += "RECORD" + std::to_string(i) + "\n";
    }
    return content;
}

// Runs `sample` every `interval` until stopped, while a handler runs its own loop.
class Sampler {
public:
    Sampler(std::chrono::milliseconds interval, std::function<void()> sample) {
        timer.setInterval(interval);
        QObject::connect(&timer, &QTimer::timeout, sample);
        timer.start();
    }

private:
    QTimer timer;
};

class Send : public WindowTest {
protected:
    // Opens the window with `controller` found, and `content` chosen as fw.hex.
    void Ready(SimulatedController& controller, const std::string& content) {
        WithController(controller.PortName());
        OpenWindow();
        file = dir.Write("fw.hex", content);
        NextFileChoice(WidenAnsi(file.string()));
        Click(IDC_OPEN_FILE);
        ASSERT_TRUE(Control(IDC_SEND).IsWindowEnabled());
    }
    void ExpectFinishedView(const std::wstring& status) {
        EXPECT_EQ(Control(IDC_STATUS_TEXT).GetWindowText(), status);
        EXPECT_TRUE(Control(IDC_STATUS_TEXT).IsWindowVisible());
        EXPECT_EQ(loaderState.ControllerPort, L"none");
        EXPECT_EQ(Control(IDC_PORT_TEXT).GetWindowText(), L"none");
        EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
        EXPECT_TRUE(Control(IDC_SCAN).IsWindowVisible());
        EXPECT_TRUE(Control(IDC_EXIT).IsWindowEnabled());
        for (int id : {IDC_PERCENT_TEXT, IDC_PROCESSOR_TEXT, IDC_LINE_TEXT, IDC_WARNING_TEXT,
                       IDC_PROGRESS}) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(Control(id).IsWindowVisible());
        }
        EXPECT_FALSE(loaderState.TransferActive.load());
    }
    TempDir dir;
    fs::path file;
};

} // namespace

TEST_F(Send, TheWholeRoad) {
    // The controller holds the loader with XOFF part of the way, so that the window is
    // seen in the middle of the transfer; the test lets it go on after a few polls. Its
    // firmware drains its buffer slower than its line carries, guarding it with XOFF.
    // XOFF at 256 bytes, and after it the room a 512-byte buffer leaves at the real rate:
    // the line is sped up, so the time the XOFF may take to reach the loader through a
    // busy machine's terminal (its work runs as an ordinary task) is what it would be.
    constexpr double Scale = 10;
    SetLineRateScaleForTesting(Scale);
    SimulatedController::Options options;
    options.holdAfterBytes = 2000;
    options.lineBytesPerSecond = 960 * Scale;
    options.receiveBufferBytes = 256 + static_cast<std::size_t>(256 * Scale);
    options.xoffAtBytes = 256;
    options.xonAtBytes = 128;
    options.drainBytesPerSecond = 600 * Scale;
    SimulatedController controller(options);
    const std::string content = Records(1500);
    Ready(controller, content + ";PIC18F4550\n");
    EXPECT_EQ(Control(IDC_PROCESSOR_TEXT).GetWindowText(), L"PIC18F4550");

    std::vector<std::wstring> lineTexts;
    std::vector<std::wstring> percentTexts;
    std::wstring heldText;
    std::wstring heldPercent;
    bool programmingView = false;
    Sampler sampler(100ms, [&] {
        if (!loaderState.TransferActive.load()) {
            return;
        }
        lineTexts.push_back(Control(IDC_LINE_TEXT).GetWindowText());
        percentTexts.push_back(Control(IDC_PERCENT_TEXT).GetWindowText());
        programmingView =
            Control(IDC_WARNING_TEXT).IsWindowVisible() &&
            Control(IDC_PROGRESS).IsWindowVisible() && Control(IDC_LINE_TEXT).IsWindowVisible() &&
            Control(IDC_PERCENT_TEXT).IsWindowVisible() && !Control(IDC_EXIT).IsWindowEnabled() &&
            Control(IDC_STATUS_TEXT).GetWindowText() == L"Programming Controller" &&
            Control(IDC_WARNING_TEXT).GetWindowText() ==
                L"DO NOT UNPLUG POWER OR USB CABLE UNTIL FINISHED!!";
        // Let it go on once it has been held for a few polls.
        if (heldText.empty() && lineTexts.size() >= 5 &&
            controller.Received().size() >= options.holdAfterBytes) {
            heldText = lineTexts.back();
            heldPercent = percentTexts.back();
            controller.Release();
        }
    });
    Click(IDC_SEND);

    EXPECT_TRUE(programmingView);
    ASSERT_FALSE(heldText.empty());
    EXPECT_EQ(heldText.rfind(L"Line #: ", 0), 0u);
    const int line = std::stoi(heldText.substr(8));
    EXPECT_GT(line, 0);
    EXPECT_LT(line, 1500);
    EXPECT_EQ(heldPercent, ProgressOf(static_cast<std::uint32_t>(line), 1500).percentText);
    ASSERT_TRUE(controller.WaitForBytes(content.size(), 30s))
        << controller.BytesLost() << " bytes lost to the controller's full buffer";
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_TRUE(controller.Received() == content); // the processor record is not sent
    EXPECT_EQ(controller.BytesLost(), 0u);
    EXPECT_EQ(loaderState.LinesSent.load(), 1500u);
    ExpectFinishedView(Complete);
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Send, PortThatCannotBeOpenedEndsAtOnceInTheFailedView) {
    // The real stall clock: a transfer that waited for its stall would show its box.
    WithController(L"ttyNoSuchPort7");
    OpenWindow();
    NextFileChoice(WidenAnsi(dir.Write("fw.hex", "A\nB\n").string()));
    Click(IDC_OPEN_FILE);
    Click(IDC_SEND);
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Could not open port\nError: 2\nThe controller was unplugged or rebooted: "
                        L"scan for it again.");
    ExpectFinishedView(Failed);
}

TEST_F(Send, ControllerHoldingXoffPastTheStallEndsInTheFailedView) {
    UseFastStallClock();
    // A controller that never sends XON.
    SimulatedController controller;
    controller.Hold();
    Ready(controller, Records(3000));
    // The transfer has been stopped by the time its time-out box is up.
    bool activeWhileBoxOpen = true;
    SetMessageBoxHandler([&](const std::wstring&) {
        activeWhileBoxOpen = loaderState.TransferActive.load();
        return IDOK;
    });
    Click(IDC_SEND);
    EXPECT_FALSE(activeWhileBoxOpen);
    ExpectFinishedView(Failed);
    // The given-up worker lets go of the port, leaving the state alone, and the port can
    // be used again. How soon it lets go is a figure of `transfer-benchmark release`.
    EXPECT_TRUE(WaitUntil([&] { return controller.Closes() == 1; }));
    PortChannel again{controller.PortName()};
    ASSERT_TRUE(OpenControllerPort(again));
    CloseControllerPort(again);
    EXPECT_EQ(loaderState.LastOutcome.load(), TransferOutcome::Failed);
    EXPECT_EQ(controller.Received(), "");
}

TEST_F(Send, HangUpInTheMiddleEndsInTheFailedView) {
    SimulatedController::Options options;
    options.hangUpAfterBytes = 500;
    SimulatedController controller(options);
    Ready(controller, Records(5000));
    Click(IDC_SEND);
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(L"Error: 5\nTrying to send file to USB device on: pts/", 0), 0u);
    ExpectFinishedView(Failed);
}

TEST_F(Send, FileRemovedAfterItWasOpenedSendsNothingAndFails) {
    SimulatedController controller;
    Ready(controller, "A\nB\n;PIC\n");
    fs::remove(file);
    Click(IDC_SEND);
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(loaderState.LinesSent.load(), 0u);
    ExpectFinishedView(Failed);
    EXPECT_EQ(controller.Opens(), 0);
}

TEST_F(Send, PreconditionsThatFailChangeNothing) {
    WithController(L"COM3");
    OpenWindow();
    dialog->OnSendToController(); // no file
    EXPECT_FALSE(Control(IDC_PROGRESS).IsWindowVisible());
    EXPECT_TRUE(Control(IDC_EXIT).IsWindowEnabled());
    EXPECT_EQ(loaderState.ControllerPort, L"COM3");

    loaderState.FirmwarePath = WidenAnsi(dir.Write("fw.hex", "A\n").string());
    loaderState.ControllerPort = ControllerMissingText;
    dialog->OnSendToController();
    EXPECT_FALSE(Control(IDC_PROGRESS).IsWindowVisible());
    EXPECT_EQ(loaderState.ControllerPort, ControllerMissingText);
    EXPECT_FALSE(loaderState.TransferActive.load());
}

TEST_F(Send, InputDuringTheTransferIsDroppedNotQueued) {
    SimulatedController::Options options;
    options.holdAfterBytes = 2000;
    SimulatedController controller(options);
    const std::string content = Records(3000);
    Ready(controller, content + ";PIC\n");
    int ticks = 0;
    bool released = false;
    Sampler sampler(100ms, [&] {
        if (!loaderState.TransferActive.load()) {
            return;
        }
        if (++ticks == 2) {
            // Clicks on "Send to Controller" and "Open File", Escape, and a close request.
            QWidget* window = WidgetOf(*dialog);
            for (int id : {IDC_SEND, IDC_OPEN_FILE}) {
                QWidget* button = WidgetOf(Control(id));
                const QPointF centre(button->width() / 2.0, button->height() / 2.0);
                const QPointF global = button->mapToGlobal(centre);
                QCoreApplication::postEvent(
                    button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease,
                                                                    centre, global, Qt::LeftButton,
                                                                    Qt::NoButton, Qt::NoModifier));
            }
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(window, new QCloseEvent());
        }
        if (ticks >= 4 && !released && controller.Received().size() >= 2000) {
            released = true; // once it has been held
            controller.Release();
        }
    });
    const std::uint32_t before = loaderState.TransferNumber.load();
    Click(IDC_SEND);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(ticks, 4);
    EXPECT_EQ(loaderState.TransferNumber.load(), before + 1); // no second transfer
    EXPECT_EQ(fileDialogRequests.size(), 1u);                 // only the test's own Open File
    EXPECT_TRUE(WidgetOf(*dialog)->isVisible());
    ASSERT_TRUE(controller.WaitForBytes(content.size(), 30s));
    ASSERT_TRUE(WaitUntil([&] { return controller.PortClosedAndAllRead(); }));
    EXPECT_TRUE(controller.Received() == content);
    ExpectFinishedView(Complete);
}

TEST_F(Send, WorkerMessageBoxLeftOpenDoesNotHoldTheTransfer) {
    // Real message boxes this time: the port's box stays open while the handler ends the
    // transfer in the failed view; no time-out box follows it. The real stall clock: a
    // transfer that waited for its stall would show its box.
    SetMessageBoxHandler(nullptr);
    WithController(L"ttyNoSuchPort8");
    OpenWindow();
    NextFileChoice(WidenAnsi(dir.Write("fw.hex", "A\nB\n").string()));
    Click(IDC_OPEN_FILE);
    const auto shownBoxes = [] {
        std::vector<QMessageBox*> shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box != nullptr && box->isVisible()) {
                shown.push_back(box);
            }
        }
        return shown;
    };
    // Every box's text, once; a time-out box is closed at once, so that a transfer that
    // waited for its stall cannot hold the test.
    std::vector<QString> seen;
    const auto noteShownBoxes = [&] {
        for (QMessageBox* box : shownBoxes()) {
            if (std::find(seen.begin(), seen.end(), box->text()) == seen.end()) {
                seen.push_back(box->text());
            }
            if (box->text().startsWith(QStringLiteral("Timeout"))) {
                box->button(QMessageBox::Ok)->click();
            }
        }
    };
    Sampler watch(20ms, noteShownBoxes);
    Click(IDC_SEND);
    ExpectFinishedView(Failed);
    QElapsedTimer clock;
    clock.start();
    while (shownBoxes().empty() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The box may have opened since the sampler's last look: note it before it closes.
    noteShownBoxes();
    const std::vector<QMessageBox*> open = shownBoxes();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->text(), QStringLiteral("Could not open port\nError: 2\nThe controller was "
                                              "unplugged or rebooted: scan for it again."));
    open[0]->button(QMessageBox::Ok)->click();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(ProgressOf, RoundsTheTextAndTruncatesTheBar) {
    struct Case {
        std::uint32_t sent, total;
        std::wstring text;
        int bar;
    };
    for (const Case& c :
         {Case{249, 250, L"100 %", 99}, Case{1, 1000, L" 0 %", 0}, Case{1, 3, L"33 %", 33},
          Case{250, 250, L"100 %", 100}, Case{7, 1000, L" 1 %", 0}}) {
        const ProgressView view = ProgressOf(c.sent, c.total);
        EXPECT_EQ(view.percentText, c.text);
        EXPECT_EQ(view.barPosition, c.bar);
    }
}

TEST_F(Send, ProgressBarPastItsRangeShowsFull) {
    WithController(L"COM3");
    OpenWindow();
    Control(IDC_PROGRESS).SendMessageW(PBM_SETRANGE, 0, MAKELPARAM(0, 99));
    Control(IDC_PROGRESS).SendMessageW(PBM_SETPOS, 100, 0);
    EXPECT_EQ(qobject_cast<QProgressBar*>(WidgetOf(Control(IDC_PROGRESS)))->value(), 99);
}
