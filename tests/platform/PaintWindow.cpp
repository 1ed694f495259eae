/*
 * Paints a fixed scene of rectangles and text, and records what it measured and how often it
 * painted. The constructor makes the fonts and brushes once, and each paint borrows them through
 * the device context. OnPaint first clears the client area, then either hands over to paintInstead
 * or draws the scene, where background mode and colour carry over from one step to the next.
 * Clicks on the check box reach the window through its message map and are only counted.
 */
#include "PaintWindow.h"

BEGIN_MESSAGE_MAP(PaintWindow, CDialogEx)
ON_WM_PAINT()
ON_BN_CLICKED(IDC_PAINT_CHECK, OnCheckClicked)
END_MESSAGE_MAP()

const ResourceModule& PaintWindowResources() {
    static ResourceModule module;
    module.dialogs[IDD_PAINT_WINDOW] =
        DialogTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                       0,
                       0,
                       0,
                       200,
                       120,
                       L"Linie 3",
                       L"MS Shell Dlg",
                       8,
                       FW_NORMAL,
                       false,
                       1,
                       {{IDC_PAINT_CHECK, ControlKind::Button, L"Prüfen",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 90, 80, 12}}};
    return module;
}

namespace {
// A negative height asks for the size of the characters without internal leading, not of the whole
// line cell. The caller owns the returned handle; here Attach passes it to a CFont.
HFONT TextFont(int height) {
    return CreateFontW(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
}
} // namespace

PaintWindow::PaintWindow() : CDialogEx(IDD_PAINT_WINDOW) {
    textFont.Attach(TextFont(20));
    largeFont.Attach(TextFont(40));
    hatch.CreateHatchBrush(HS_CROSS, scene::Hatch);
    frame.CreateSolidBrush(scene::Frame);
}

void PaintWindow::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_PAINT_CHECK, check);
}

void PaintWindow::OnPaint() {
    // Its construction begins the paint and its destruction ends it, on the early return as well.
    // Without it the area would stay invalid on Windows and WM_PAINT would keep coming.
    CPaintDC dc(this);
    ++paints;
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, scene::Background);
    if (paintInstead) {
        // The old font is selected back before the device context ends, as on the scene's path
        // below.
        CFont* previous = dc.SelectObject(&textFont);
        dc.SetTextColor(scene::Text);
        dc.SetBkMode(TRANSPARENT);
        paintInstead(dc);
        dc.SelectObject(previous);
        return;
    }
    dc.FillSolidRect(&scene::SolidRect, scene::Solid);

    // This colour fills the gaps of the opaque hatch and, still set, the ground of the opaque text
    // further down.
    dc.SetBkColor(scene::HatchBackground);
    dc.SetBkMode(OPAQUE);
    dc.FillRect(&scene::OpaqueHatchRect, &hatch);
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect(&scene::TransparentHatchRect, &hatch);
    dc.FrameRect(&scene::FrameRect, &frame);
    dc.FillRect(&scene::BrushRect, &frame);

    CFont* previous = dc.SelectObject(&largeFont);
    // The large font is only measured, not drawn. With DT_CALCRECT, DrawTextW extends the empty
    // rectangle to the text's right and bottom edges.
    largeText = RECT{scene::TextLeft, scene::TransparentTextTop, scene::TextLeft, 0};
    dc.DrawTextW(scene::TextLine, &largeText, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(&textFont);
    dc.SetTextColor(scene::Text);
    const UINT format = DT_SINGLELINE | DT_NOPREFIX;
    // Measured first and then drawn into the result: drawn into the empty rectangle, the text
    // would be clipped away.
    transparentText = RECT{scene::TextLeft, scene::TransparentTextTop, scene::TextLeft, 0};
    dc.DrawTextW(scene::TextLine, &transparentText, format | DT_CALCRECT);
    dc.DrawTextW(scene::TextLine, &transparentText, format);
    dc.SetBkMode(OPAQUE);
    opaqueText = RECT{scene::TextLeft, scene::OpaqueTextTop, scene::TextLeft, 0};
    dc.DrawTextW(scene::TextLine, &opaqueText, format | DT_CALCRECT);
    dc.DrawTextW(scene::TextLine, &opaqueText, format);
    dc.SelectObject(previous);

    dpiX = dc.GetDeviceCaps(LOGPIXELSX);
    dpiY = dc.GetDeviceCaps(LOGPIXELSY);
}

void PaintWindow::OnCheckClicked() {
    ++checkClicks;
}
