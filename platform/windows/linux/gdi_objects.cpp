#include "gdi_objects.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {
std::atomic<int> liveFonts{0};
// WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, and the
// two pens, which draw nothing here.
BrushObject stockBrushes[8] = {{RGB(255, 255, 255)}, {RGB(192, 192, 192)}, {RGB(128, 128, 128)},
                               {RGB(64, 64, 64)},    {RGB(0, 0, 0)},       {0, -1, true},
                               {0, -1, true},        {0, -1, true}};

// A handle says nothing of its kind, so the brushes made are remembered to tell them
// from fonts when they are deleted.
std::mutex brushesLock;
std::set<const void*> madeBrushes;

HBRUSH MakeBrush(BrushObject brush) {
    auto* object = new BrushObject(brush);
    const std::lock_guard lock(brushesLock);
    madeBrushes.insert(object);
    return object;
}

// True when `object` was a brush made here, which is then freed.
bool DeleteMadeBrush(HGDIOBJ object) {
    const std::lock_guard lock(brushesLock);
    if (madeBrushes.erase(object) == 0) {
        return false;
    }
    delete static_cast<BrushObject*>(object);
    return true;
}
} // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
    return MakeBrush(BrushObject{color});
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) {
        return nullptr;
    }
    return MakeBrush(BrushObject{color, style});
}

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

BOOL DeleteObject(HGDIOBJ object) {
    if (object == nullptr) {
        return FALSE;
    }
    for (BrushObject& stock : stockBrushes) {
        if (object == &stock) {
            return TRUE;
        }
    }
    if (DeleteMadeBrush(object)) {
        return TRUE;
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
