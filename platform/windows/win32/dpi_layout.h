// The dialog at its monitor's DPI: its font, its controls' places and sizes, and the
// fonts that handlers give its controls (made for 96 DPI, as on every side) scaled to
// it; and again at the new DPI when the window moves to a monitor of another.
#pragma once

#include "../afxwin.h"

// Lays out `dialog`, just built from template `t`, at its window's DPI.
void LayOutAtWindowDpi(HWND dialog, const DialogTemplate& t);

// WM_DPICHANGED: the window takes the suggested rectangle and is laid out at the new DPI.
void FollowDpiChange(HWND dialog, const DialogTemplate& t, WPARAM wParam, LPARAM lParam);

// The font to give `control` for a handler's `font`: a copy at the DPI of the control's
// dialog (owned here, freed with the dialog), or `font` itself at 96 DPI.
HFONT FontAtWindowDpi(HWND control, HFONT font);

// Frees what the layout of `dialog` holds; at its destruction.
void ForgetDpiLayout(HWND dialog);

// The DPI of `window`: its monitor's where the system tells it, else the system's.
UINT WindowDpi(HWND window);
