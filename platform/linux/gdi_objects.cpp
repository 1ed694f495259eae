/*
 * Stands in for the GDI calls that make and free fonts and hand out stock brushes. Fonts live on
 * the heap and are counted while alive; the brushes are static and never freed.
 */
#include "gdi_objects.h"

#include <atomic>

namespace {
std::atomic<int> liveFonts{0};
BrushObject stockBrushes[8] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
} // namespace

// The caller owns the font and gives it back through DeleteObject. A null face name becomes an
// empty one.
HFONT CreateFontW(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD /*charSet*/,
                  DWORD /*outPrecision*/, DWORD /*clipPrecision*/, DWORD /*quality*/,
                  DWORD /*pitchAndFamily*/, const wchar_t* faceName) {
    auto* object = new FontObject;
    object->face = faceName != nullptr ? faceName : L"";
    object->height = height;
    object->weight = weight;
    object->italic = italic != 0;
    object->underline = underline != 0;
    object->strikeOut = strikeOut != 0;
    ++liveFonts;
    return object;
}

int LiveFontCountForTesting() {
    return liveFonts.load();
}

// Stock brushes are told apart by address and left alone; any other handle is deleted as a font,
// so it must come from CreateFontW.
BOOL DeleteObject(HGDIOBJ object) {
    if (object == nullptr) {
        return FALSE;
    }
    for (BrushObject& stock : stockBrushes) {
        if (object == &stock) {
            return TRUE;
        }
    }
    delete static_cast<FontObject*>(object);
    --liveFonts;
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index >= 8) {
        return nullptr;
    }
    return &stockBrushes[index];
}
