// Owner of the fonts that handlers create for the warning text (control 1002).
#pragma once

#include "../platform/windows/afxwin.h"

// The font last given to the control stays alive until the control has been given
// another one; a font that was created but given to no control is released when the
// next font is created; whatever is held is released at process exit.
class StatusFontOwner {
public:
    StatusFontOwner() = default;
    StatusFontOwner(const StatusFontOwner&) = delete;
    StatusFontOwner& operator=(const StatusFontOwner&) = delete;
    ~StatusFontOwner();

    // Takes a newly created font.
    void Attach(HFONT font);
    // Gives the newest font to `control` (WM_SETFONT, redraw on). Written here so that
    // only a program with windows needs the window code.
    void GiveTo(CWnd& control) {
        control.SendMessageW(WM_SETFONT, reinterpret_cast<WPARAM>(newest), TRUE);
        if (inUse != newest) {
            DeleteObject(inUse);
            inUse = newest;
        }
    }

    HFONT GetSafeHandle() const { return newest; }
    HFONT FontInUse() const { return inUse; }

private:
    HFONT newest = nullptr;
    HFONT inUse = nullptr;
};

// The warning text's fonts, from static initialisation to process exit: the window's
// own, so that the shared state (and every program without windows) needs no window code.
extern StatusFontOwner StatusFont;
