/*
 * Opens the bootloader's main dialog with a controller present or absent and checks what its
 * controls show, at the start and after clicks, window messages and direct handler calls. The
 * controller is set up before the window opens, because the port is looked up during opening; a
 * later change is picked up here by a scan. Modal boxes hold up the call that opens them, so their
 * answer is queued on a zero timer beforehand and runs inside the box's own event loop. Results
 * are read from the controls and from the shared loaderState.
 */
#include "../../app/CAboutDlg.h"
#include "../../app/resource.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/qt/window_handle.h"
#include "support/WindowTestFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The state expected of one control. Visible and enabled are independent: at the start the
// progress bar is hidden yet enabled, while the file name box is shown yet disabled.
struct ControlState {
    int id;
    bool visible;
    bool enabled;
    std::wstring text;
};

// Control is passed as a member pointer because it isn't accessible from this free function. The
// tests name it through MainWindow, which makes it public, but its type remains that of a
// WindowTest member.
void ExpectControls(WindowTest& test, CWnd& (WindowTest::*control)(int) const,
                    const std::vector<ControlState>& expected) {
    for (const ControlState& c : expected) {
        SCOPED_TRACE(c.id);
        CWnd& wnd = (test.*control)(c.id);
        EXPECT_EQ(wnd.IsWindowVisible() != FALSE, c.visible);
        EXPECT_EQ(wnd.IsWindowEnabled() != FALSE, c.enabled);
        EXPECT_EQ(wnd.GetWindowText(), c.text);
    }
}

// Answers the next About box by closing it with its OK button, once it is up.
void CloseAboutBoxWhenShown(int* shown) {
    // The timer fires once, the next time an event loop runs, so one call answers at most one
    // opening of the box. The counter is written at that later time and must still exist then.
    QTimer::singleShot(0, [shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == QStringLiteral("About QVX_Bootloader")) {
                ++*shown;
                // The button is found by its object name "1", the value of IDOK. The search is for
                // a plain QWidget, so the cast below relies on that name belonging to a button.
                if (auto* ok = w->findChild<QWidget*>(QStringLiteral("1"))) {
                    static_cast<QAbstractButton*>(ok)->click();
                }
            }
        }
    });
}

// WCAG's contrast ratio of two colours, from 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger luminance first makes the order of the arguments irrelevant. Black and
    // white give (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The using declaration makes the inherited Control public, so that tests can pass its address to
// ExpectControls.
class MainWindow : public WindowTest {
public:
    using WindowTest::Control;
};

} // namespace

TEST_F(MainWindow, AtStartWithAController) {
    WithController(L"COM3");
    OpenWindow();
    EXPECT_TRUE(loaderState.ControllerFound);
    EXPECT_EQ(loaderState.ControllerPort, L"COM3");
    EXPECT_EQ(dialog->GetWindowText(), L"Velkar Bootloader");
    ExpectControls(*this, &MainWindow::Control,
                   {
                       {IDC_EXIT, true, true, L"Exit"},
                       {IDC_OPEN_FILE, true, true, L"Open File"},
                       {IDC_SEND, true, false, L"Send to Controller"},
                       {IDC_PROGRESS, false, true, L""},
                       {IDC_STATUS_TEXT, false, true, L"Programming controller"},
                       {IDC_WARNING_TEXT, false, true,
                        L"DO NOT UNPLUG THE POWER OR USB CABLE UNTIL COMPLETE!!"},
                       {IDC_ABOUT, true, true, L"About"},
                       {IDC_FILE_NAME, true, false, L"(none)"},
                       {IDC_PROCESSOR_TEXT, false, true, L"no PIC in file"},
                       {IDC_PORT_LABEL, true, true, L"Velkar Controller: "},
                       {IDC_PORT_TEXT, true, true, L"COM3"},
                       {IDC_SCAN, false, true, L"Scan for Controller"},
                       {IDC_LINE_TEXT, false, true, L"0"},
                       {IDC_PERCENT_TEXT, false, true, L"0%"},
                   });
}

TEST_F(MainWindow, AtStartWithoutAController) {
    WithoutController();
    OpenWindow();
    EXPECT_FALSE(loaderState.ControllerFound);
    EXPECT_EQ(Control(IDC_PORT_TEXT).GetWindowText(), ControllerMissingText);
    EXPECT_TRUE(Control(IDC_SCAN).IsWindowVisible());
    EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
}

TEST_F(MainWindow, ScanFindsThePluggedControllerAndLosesTheUnpluggedOne) {
    WithoutController();
    OpenWindow();
    WithController(L"ttyACM0");
    Click(IDC_SCAN);
    EXPECT_EQ(Control(IDC_PORT_TEXT).GetWindowText(), L"ttyACM0");
    EXPECT_FALSE(Control(IDC_SCAN).IsWindowVisible());
    EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled()); // no file yet: unchanged

    // Path and button are set by hand to the state a loaded file leaves, so that the next scan has
    // an enabled Send button to turn off.
    loaderState.FirmwarePath = L"/fw/main.bin";
    Control(IDC_SEND).EnableWindow(TRUE);
    WithoutController();
    // The Scan button is hidden while a controller is shown, so the handler is called directly.
    dialog->OnScanForController();
    EXPECT_EQ(Control(IDC_PORT_TEXT).GetWindowText(), ControllerMissingText);
    EXPECT_TRUE(Control(IDC_SCAN).IsWindowVisible());
    EXPECT_FALSE(Control(IDC_SEND).IsWindowEnabled());
    EXPECT_FALSE(Control(IDC_STATUS_TEXT).IsWindowVisible());

    WithController(L"ttyACM1");
    dialog->OnScanForController();
    EXPECT_TRUE(Control(IDC_SEND).IsWindowEnabled()); // a file is loaded
}

TEST_F(MainWindow, OnlyTheWarningTextIsRed) {
    WithController(L"COM3");
    OpenWindow();
    // The expected colour comes from the application's palette rather than a fixed value, so the
    // test holds under a light or a dark theme.
    const QColor defaultText = QApplication::palette().color(QPalette::WindowText);
    for (int id : {IDC_WARNING_TEXT, IDC_STATUS_TEXT, IDC_PROCESSOR_TEXT, IDC_PORT_LABEL,
                   IDC_PORT_TEXT, IDC_LINE_TEXT, IDC_PERCENT_TEXT}) {
        SCOPED_TRACE(id);
        const QColor color = WidgetOf(Control(id))->palette().color(QPalette::WindowText);
        EXPECT_EQ(color, id == IDC_WARNING_TEXT ? QColor(255, 0, 0) : defaultText);
    }
}

TEST_F(MainWindow, AboutBoxFromTheButtonAndFromSystemCommands) {
    WithController(L"COM3");
    OpenWindow();
    int shown = 0;
    CloseAboutBoxWhenShown(&shown);
    Click(IDC_ABOUT);
    EXPECT_EQ(shown, 1);
    // The low four bits of a system command belong to the system and are masked off before
    // comparing: 0x0011 and 0x001F both become 0x0010, the About entry. Three commands after the
    // one click make four boxes.
    for (UINT command : {0x0010u, 0x0011u, 0x001Fu}) {
        CloseAboutBoxWhenShown(&shown);
        dialog->SendMessageW(WM_SYSCOMMAND, command, 0);
    }
    EXPECT_EQ(shown, 4);
    // 0x0020 is not the About entry; it goes to the default handling.
    CloseAboutBoxWhenShown(&shown);
    dialog->SendMessageW(WM_SYSCOMMAND, 0x0020, 0);
    // No box has run the queued timer this time, so it is run here. It finds no About box to
    // count, and it isn't left pending after the test.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(Control(IDC_PORT_TEXT).GetWindowText(), L"COM3");
}

TEST_F(MainWindow, CloseRequestsAndEscapeReachOpenFileAndNeverEndTheDialog) {
    WithController(L"COM3");
    OpenWindow();
    QWidget* window = WidgetOf(*dialog);
    window->close();
    dialog->SendMessageW(WM_SYSCOMMAND, SC_CLOSE, 0);
    static_cast<QDialog*>(window)->reject(); // what Escape does
    // Each of the three ways to close asked for a file once. No choice was queued, and the warning
    // reads as it does after a cancelled choice.
    EXPECT_EQ(fileDialogRequests.size(), 3u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Control(IDC_WARNING_TEXT).GetWindowText(), L"File Not Loaded!!");
}

TEST_F(MainWindow, CommandOneEndsTheModalDialog) {
    WithController(L"COM3");
    CQVXBootloaderDlg modal;
    // The command must be queued before DoModal, which doesn't return until the dialog has ended.
    QTimer::singleShot(0, [&modal] { modal.SendMessageW(WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(modal.DoModal(), IDOK);
}

TEST_F(MainWindow, MinimisedIconIsCentredInTheClientArea) {
    WithController(L"COM3");
    OpenWindow();
    QWidget* window = WidgetOf(*dialog);
    // The size is fixed so that the icon's position doesn't depend on the dialog font.
    window->setFixedSize(160, 120);
    window->setWindowState(Qt::WindowMinimized);
    dialog->SendMessageW(WM_PAINT);
    ASSERT_TRUE(dialog->m_hWnd->iconDrawn);
    // A 32 by 32 icon in 160 by 120 leaves (160 - 32) / 2 = 64 at the left and (120 - 32) / 2 = 44
    // at the top.
    EXPECT_EQ(dialog->m_hWnd->iconDrawnAt, QPoint(64, 44));
    EXPECT_EQ(reinterpret_cast<HICON>(dialog->SendMessageW(WM_QUERYDRAGICON)), dialog->m_AppIcon);
}

TEST_F(MainWindow, ControlsArePlacedInDialogUnitsOfTheDialogFont) {
    WithController(L"COM3");
    OpenWindow();
    const QFontMetrics metrics(WidgetOf(*dialog)->font());
    // The average width of the 52 letters, rounded to the nearest pixel: dividing by 26 gives
    // twice the average, and adding 1 before halving rounds it. An advance of 390 gives 15, then
    // 16 / 2 = 8 for an average of 7.5.
    const int baseX = (metrics.horizontalAdvance(
                           QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           26 +
                       1) /
                      2;
    const int baseY = metrics.height();
    const QRect exit = WidgetOf(Control(IDC_EXIT))->geometry();
    // A horizontal dialog unit is a quarter of baseX and a vertical one an eighth of baseY; adding
    // half the divisor rounds to nearest. With baseX 7, the width of 253 units is (1771 + 2) / 4 =
    // 443 pixels.
    EXPECT_EQ(exit.x(), (204 * baseX + 2) / 4);
    EXPECT_EQ(exit.y(), (92 * baseY + 4) / 8);
    EXPECT_EQ(WidgetOf(*dialog)->width(), (253 * baseX + 2) / 4);
    EXPECT_EQ(WidgetOf(*dialog)->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(WidgetOf(*dialog)->font().pointSize(), 10);
}

TEST_F(MainWindow, ExitEndsTheProcessWithCodeZero) {
    // The threadsafe style runs the test binary afresh for the child instead of going on in a bare
    // fork, which matters once Qt may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WithController(L"COM3");
    OpenWindow();
    EXPECT_EXIT(dialog->OnExit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(MainWindow, SavesAPictureOfTheWindowAtStart) {
    WithController(L"ttyACM0");
    OpenWindow();
    const QByteArray dir = qgetenv("LOADER_SCREENSHOT_DIR");
    // The picture goes to the folder named by the environment variable, or to the temporary folder
    // when that is unset or empty. A later run writes to the same file name.
    const QString folder = dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);
    const QImage image = WidgetOf(*dialog)->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(folder + QStringLiteral("/main-window-start.png")));
}

// Small things drawn as Windows draws them: the disabled path box stays readable, message
// boxes carry the application's title, and the About box's title bar has the icon.
TEST_F(MainWindow, DisabledPathBoxMessageBoxTitleAndAboutBoxIcon) {
    WithController(L"COM3");
    OpenWindow();
    QWidget* path = WidgetOf(Control(IDC_FILE_NAME));
    ASSERT_FALSE(path->isEnabled());
    const QPalette palette = path->palette();
    // Both colours are taken from the Disabled group, the one a disabled widget is painted with;
    // the active group could pass while the box on screen was unreadable.
    EXPECT_GE(Contrast(palette.color(QPalette::Disabled, QPalette::Text),
                       palette.color(QPalette::Disabled, QPalette::Base)),
              4.5);

    QString title;
    // With no handler set, AfxMessageBox brings up a real QMessageBox, whose title the timer can
    // read. The timer must be queued first, because the call waits until the box is answered.
    SetMessageBoxHandler(nullptr);
    QTimer::singleShot(0, [&title] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
                title = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    AfxMessageBox(L"Could not open port\nError: 2", MB_OK);
    EXPECT_EQ(title, QStringLiteral("QVX_Bootloader"));

    bool aboutHasIcon = false;
    QTimer::singleShot(0, [&aboutHasIcon] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == QStringLiteral("About QVX_Bootloader")) {
                // The icon is read before the click, while the box is still up.
                aboutHasIcon = !w->windowIcon().isNull();
                if (auto* ok = w->findChild<QWidget*>(QStringLiteral("1"))) {
                    static_cast<QAbstractButton*>(ok)->click();
                }
            }
        }
    });
    Click(IDC_ABOUT);
    EXPECT_TRUE(aboutHasIcon);
}
