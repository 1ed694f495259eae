/*
 * Measures a control's text with the font the control reports and compares the result with its
 * client area. The window class picks the measurement: word-wrapped for a static, one line for a
 * button. Everything else passes unmeasured.
 */
#include "TextFit.h"

#include <string>

bool TextFits(HWND control) {
    wchar_t kind[32] = {};
    GetClassNameW(control, kind, 32);
    const bool isStatic = _wcsicmp(kind, L"Static") == 0;
    const bool isButton = _wcsicmp(kind, L"Button") == 0;
    // One extra character leaves room for the terminating NUL; the resize then cuts the string to
    // the count really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if ((!isStatic && !isButton) || text.empty() ||
        (isStatic && (style & SS_TYPEMASK) == SS_ICON)) {
        return true;
    }
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    bool fits = false;
    if (isStatic) {
        RECT needed{0, 0, client.right, 0};
        const UINT noPrefix = (style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
        // DT_CALCRECT draws nothing: it grows the rectangle downwards, and widens it when a single
        // word is broader than the client area, hence the check on the width too.
        DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | noPrefix);
        // Every line whole down to its baseline: a font that a handler chose for a
        // control may reach below it with the descent of its last line alone.
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        fits = needed.right <= client.right && needed.bottom - metrics.tmDescent <= client.bottom;
    } else {
        SIZE needed{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &needed);
        // With an edge of 2 pixels, edgeX is 4, so 8 come off the width.
        const int edgeX = 2 * GetSystemMetrics(SM_CXEDGE);
        const int edgeY = 2 * GetSystemMetrics(SM_CYEDGE);
        fits = needed.cx <= client.right - 2 * edgeX && needed.cy <= client.bottom - 2 * edgeY;
    }
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return fits;
}
