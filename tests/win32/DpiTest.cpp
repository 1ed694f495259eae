// The window moved to a monitor of another DPI (WM_DPICHANGED, as the system sends it):
// it takes the suggested rectangle, and its controls, fonts and texts follow in
// proportion; moved back, it is as it was.
#include "../../app/CQVXBootloaderDlg.h"
#include "../../app/Resources.h"
#include "../../app/resource.h"
#include "../../platform/windows/file_dialog.h"
#include "../../platform/windows/win32/dpi_layout.h"
#include "FakeUsbDevices.h"
#include "TextFit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Opens a real window for the test with one fake controller listed. The helpers read positions and
// fonts back through Win32 calls, so the checks rest on what the system reports and not on the
// dialog's own records.
class Dpi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxPrepareProcess();
        UseLoaderResources();
    }
    void SetUp() override {
        // Written before the window is made, so the controller is already listed when the window
        // starts up.
        WriteFakeDevices({{L"QVX Bootloader", L"USB Serial Device (COM5)"}});
        window = std::make_unique<CQVXBootloaderDlg>();
        ASSERT_TRUE(window->CreateModeless());
    }
    void TearDown() override {
        window->DestroyWindow();
        SetFileDialogChooser(nullptr);
        RemoveFakeDevices();
    }

    HWND Item(int id) const { return GetDlgItem(window->m_hWnd, id); }
    // Each control's rectangle in the window's client area.
    std::map<int, RECT> ControlRects() const {
        std::map<int, RECT> rects;
        for (const DialogControlTemplate& c : Template().controls) {
            RECT r{};
            GetWindowRect(Item(c.id), &r);
            // GetWindowRect answers in screen coordinates. A RECT is laid out as two points, so a
            // count of 2 converts both corners; without this the results would change with the
            // window's place on the screen.
            MapWindowPoints(nullptr, window->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            rects[c.id] = r;
        }
        return rects;
    }
    static const DialogTemplate& Template() {
        return LoaderResources().dialogs.at(IDD_QVX_BOOTLOADER_DIALOG);
    }
    // A negative height is a character height and a positive one a cell height, so the sign
    // matters to the checks. A control without a font of its own leaves the height at 0.
    LONG FontHeight(int id) const {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Item(id), WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        return font.lfHeight;
    }
    RECT WindowRect() const {
        RECT r{};
        GetWindowRect(window->m_hWnd, &r);
        return r;
    }
    void MoveToDpi(UINT dpi, RECT suggested) {
        // SendMessageW returns only after the window has handled the message, so the pointer to
        // the local rectangle stays valid throughout and the new layout can be measured at once.
        // Both words carry the same DPI, one for each axis.
        SendMessageW(window->m_hWnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
    }
    void CancelOpenFile() {
        // An empty choice stands for a cancelled dialog. The chooser stays in place until
        // TearDown.
        SetFileDialogChooser(
            [](const FileDialogRequest&) { return std::optional<std::wstring>(); });
        window->SendMessageW(WM_COMMAND, MAKEWPARAM(IDC_OPEN_FILE, BN_CLICKED),
                             reinterpret_cast<LPARAM>(Item(IDC_OPEN_FILE)));
    }

    std::unique_ptr<CQVXBootloaderDlg> window;
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Within a pixel of `value` scaled from `from` to `to` DPI.
bool Scaled(LONG value, LONG scaled, UINT from, UINT to) {
    // MulDiv rounds to the nearest whole number, and a layout may round the other way: 7 pixels
    // from 96 to 144 DPI is 10.5, so MulDiv gives 11 and 10 to 12 are accepted.
    return std::abs(scaled - MulDiv(value, static_cast<int>(to), static_cast<int>(from))) <= 1;
}

} // namespace

TEST_F(Dpi, TheWindowFollowsAMoveToAMonitorOfAnotherDpi) {
    CancelOpenFile(); // the warning text in a handler's own font
    const UINT from = WindowDpi(window->m_hWnd);
    // One and a half times the present DPI, such as 96 to 144.
    const UINT to = from * 3 / 2;
    const std::map<int, RECT> before = ControlRects();
    // The texts must fit before the move, or a misfit afterwards would say nothing about scaling.
    for (const auto& [id, rect] : before) {
        EXPECT_TRUE(TextFits(Item(id))) << id;
    }
    const RECT windowBefore = WindowRect();
    // The button's font is 10 points, at 72 points to the inch: -13 at 96 DPI and -20 at 144. The
    // warning's is 22 pixels at 96 DPI, so 33 at 144.
    ASSERT_EQ(FontHeight(IDC_OPEN_FILE), -MulDiv(10, static_cast<int>(from), 72));
    ASSERT_EQ(FontHeight(IDC_WARNING_TEXT), MulDiv(22, static_cast<int>(from), 96));

    RECT suggested = windowBefore;
    // The top left corner stays put and only the size grows by half, so the controls' client
    // positions can be compared directly.
    suggested.right = suggested.left + MulDiv(windowBefore.right - windowBefore.left, 3, 2);
    suggested.bottom = suggested.top + MulDiv(windowBefore.bottom - windowBefore.top, 3, 2);
    MoveToDpi(to, suggested);

    EXPECT_TRUE(SameRect(WindowRect(), suggested));
    for (const auto& [id, rect] : ControlRects()) {
        SCOPED_TRACE(id);
        const RECT& was = before.at(id);
        // Width and height are compared instead of the right and bottom edges, so a rounding of
        // the position is not counted again in the size.
        EXPECT_TRUE(Scaled(was.left, rect.left, from, to) && Scaled(was.top, rect.top, from, to) &&
                    Scaled(was.right - was.left, rect.right - rect.left, from, to) &&
                    Scaled(was.bottom - was.top, rect.bottom - rect.top, from, to))
            << was.left << "," << was.top << " " << was.right - was.left << "x"
            << was.bottom - was.top << " became " << rect.left << "," << rect.top << " "
            << rect.right - rect.left << "x" << rect.bottom - rect.top;
        EXPECT_TRUE(TextFits(Item(id)));
    }
    EXPECT_EQ(FontHeight(IDC_OPEN_FILE), -MulDiv(10, static_cast<int>(to), 72));
    EXPECT_EQ(FontHeight(IDC_WARNING_TEXT), MulDiv(22, static_cast<int>(to), 96));

    // A font that a handler gives at the new DPI is scaled too.
    CancelOpenFile();
    // Catches both a font left unscaled and one scaled twice: from 96 to 144 DPI the height must
    // be 33, not 22 or 50.
    EXPECT_EQ(FontHeight(IDC_WARNING_TEXT), MulDiv(22, static_cast<int>(to), 96));
    EXPECT_TRUE(TextFits(Item(IDC_WARNING_TEXT)));

    MoveToDpi(from, windowBefore);
    EXPECT_TRUE(SameRect(WindowRect(), windowBefore));
    const std::map<int, RECT> after = ControlRects();
    for (const auto& [id, rect] : before) {
        SCOPED_TRACE(id);
        // No pixel of tolerance here: going there and back must not leave rounding errors behind
        // in the layout.
        EXPECT_TRUE(SameRect(after.at(id), rect));
    }
    EXPECT_EQ(FontHeight(IDC_OPEN_FILE), -MulDiv(10, static_cast<int>(from), 72));
    EXPECT_EQ(FontHeight(IDC_WARNING_TEXT), MulDiv(22, static_cast<int>(from), 96));
}
