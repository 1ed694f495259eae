// A window that paints itself through a CPaintDC, on either side: solid, hatched and
// framed rectangles and a line of text, at places the tests look at.
#pragma once

#include "../../platform/windows/afxwin.h"

#include <cstddef>
#include <functional>
#include <vector>

constexpr UINT IDD_PAINT_WINDOW = 9200;
constexpr int IDC_PAINT_CHECK = 9201;

// Where and in which colours the window paints.
namespace scene {
constexpr COLORREF Background = RGB(255, 255, 255);
constexpr COLORREF Solid = RGB(200, 30, 30);
constexpr COLORREF Hatch = RGB(0, 0, 200);
constexpr COLORREF HatchBackground = RGB(240, 240, 0);
constexpr COLORREF Frame = RGB(0, 150, 0);
constexpr COLORREF Text = RGB(0, 0, 160);
constexpr RECT SolidRect{10, 10, 50, 40};
// The two hatched rectangles lie a whole number of hatch tiles apart, so their lines
// fall at the same places in each.
constexpr RECT OpaqueHatchRect{64, 10, 104, 40};
constexpr RECT TransparentHatchRect{120, 10, 160, 40};
constexpr RECT FrameRect{170, 10, 210, 40};
// Filled with the frame's solid brush.
constexpr RECT BrushRect{220, 10, 250, 40};
constexpr int TextLeft = 10;
constexpr int TransparentTextTop = 50;
constexpr int OpaqueTextTop = 80;
constexpr wchar_t TextLine[] = L"Prüfstand 12";
} // namespace scene

// A resource module with the window's template: a check box (BS_AUTOCHECKBOX) below the
// painted area.
const ResourceModule& PaintWindowResources();

class PaintWindow : public CDialogEx {
public:
    PaintWindow();

    CButton check;
    int paints = 0;
    int checkClicks = 0;
    // What the last paint measured with DT_CALCRECT: the line in the text font, and in
    // a font twice its size; and the DC's dots per inch.
    RECT transparentText{};
    RECT opaqueText{};
    RECT largeText{};
    int dpiX = 0;
    int dpiY = 0;
    // When set, paints instead of the scene, on the background, in the text font and
    // colour, drawing text transparently.
    std::function<void(CDC&)> paintInstead;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnPaint();
    void OnCheckClicked();
    DECLARE_MESSAGE_MAP()

private:
    CFont textFont;
    CFont largeFont;
    CBrush hatch;
    CBrush frame;
};

// Each side's pixels of the window's client area, as the last paint left them (the
// window is painted first), one COLORREF a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
Picture PaintedPicture(CWnd& window);

// Clicks the control as a person would with the mouse (on Win32, BM_CLICK).
void ClickControl(CWnd& control);
