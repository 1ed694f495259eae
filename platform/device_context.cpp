// The device context's part that both sides share: the colour a handler chooses is
// applied by whoever asked for it (the dialog, for WM_CTLCOLOR).
#include "afxwin.h"

COLORREF CDC::SetTextColor(COLORREF color) {
    const COLORREF previous = textColor;
    textColor = color;
    textColorSet = true;
    return previous;
}

CPaintDC::CPaintDC(CWnd* wnd) {
    window = wnd;
}
