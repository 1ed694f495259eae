// The font object that owns a font handle, the same over either side's fonts.
#include "afxwin.h"

CFont::~CFont() {
    DeleteObject();
}

BOOL CFont::Attach(HFONT font) {
    if (handle != nullptr || font == nullptr) {
        return FALSE;
    }
    handle = font;
    return TRUE;
}

HFONT CFont::Detach() {
    HFONT font = handle;
    handle = nullptr;
    return font;
}

BOOL CFont::DeleteObject() {
    if (handle == nullptr) {
        return FALSE;
    }
    return ::DeleteObject(Detach());
}
