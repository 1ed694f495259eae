// Whether a control's text is drawn whole: what a person at any DPI must be able to read.
#pragma once

#include <windows.h>

// A static's text, word-wrapped as the control wraps it (each line down to its baseline),
// and a button's text on its one line, each in the control's own font, fit inside its
// client area (a button's less its edges). Other controls, and controls without text, fit.
bool TextFits(HWND control);
