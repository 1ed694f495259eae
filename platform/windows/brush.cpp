// The brush object that owns a brush handle, the same over either side's brushes.
#include "afxwin.h"

CBrush::~CBrush() {
    DeleteObject();
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    if (handle != nullptr) {
        return FALSE;
    }
    handle = ::CreateSolidBrush(color);
    return handle != nullptr ? TRUE : FALSE;
}

BOOL CBrush::CreateHatchBrush(int style, COLORREF color) {
    if (handle != nullptr) {
        return FALSE;
    }
    handle = ::CreateHatchBrush(style, color);
    return handle != nullptr ? TRUE : FALSE;
}

BOOL CBrush::DeleteObject() {
    if (handle == nullptr) {
        return FALSE;
    }
    HBRUSH brush = handle;
    handle = nullptr;
    return ::DeleteObject(brush);
}
