// The device context's part that both sides share: the colour a handler chooses is
// applied by whoever asked for it (the dialog, for WM_CTLCOLOR).
#include "afxwin.h"

COLORREF CDC::SetTextColor(COLORREF color) {
    const COLORREF previous = textColor;
    textColor = color;
    textColorSet = true;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    const COLORREF previous = backgroundColor;
    backgroundColor = color;
    return previous;
}

int CDC::SetBkMode(int mode) {
    const int previous = backgroundMode;
    backgroundMode = mode;
    return previous;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* previous = selectedFont;
    selectedFont = font;
    return previous;
}
