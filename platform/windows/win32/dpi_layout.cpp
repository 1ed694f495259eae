#include "dpi_layout.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr UINT DesignDpi = 96;

// A function of user32 that older systems (and some Wine versions) lack, or nullptr.
template <class Function> Function User32Function(const char* name) {
    // Through the generic function type, which any function pointer may be cast to.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// Windows 10 1607 and later.
UINT SystemWindowDpi(HWND window) {
    static const auto getDpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    return getDpiForWindow != nullptr ? getDpiForWindow(window) : 0;
}

UINT SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : DesignDpi;
}

HFONT TemplateFont(const DialogTemplate& t, UINT dpi) {
    return CreateFontW(-MulDiv(t.pointSize, static_cast<int>(dpi), 72), 0, 0, 0, t.weight,
                       t.italic ? TRUE : FALSE, FALSE, FALSE, static_cast<DWORD>(t.charset),
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                       t.fontFace.c_str());
}

// The dialog base units at 96 DPI, as the dialog manager derives them from the template's
// font: the average width of the 52 Latin letters, rounded, and the character height.
SIZE DesignBaseUnits(const DialogTemplate& t) {
    HFONT font = TemplateFont(t, DesignDpi);
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    SIZE alphabet{};
    GetTextExtentPoint32W(screen, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &alphabet);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return SIZE{(alphabet.cx / 26 + 1) / 2, metrics.tmHeight};
}

// Dialog units to pixels at 96 DPI, then scaled to `dpi`: every DPI lays out the same
// design, so that the window keeps its proportions.
RECT ToPixels(const SIZE& base, UINT dpi, int x, int y, int cx, int cy) {
    const auto scale = [dpi](int designPixels) {
        return MulDiv(designPixels, static_cast<int>(dpi), DesignDpi);
    };
    const int left = scale(MulDiv(x, base.cx, 4));
    const int top = scale(MulDiv(y, base.cy, 8));
    return RECT{left, top, left + scale(MulDiv(cx, base.cx, 4)),
                top + scale(MulDiv(cy, base.cy, 8))};
}

// The fonts of one dialog at its current DPI.
struct DpiLayout {
    UINT dpi = DesignDpi;
    HFONT dialogFont = nullptr;
    std::map<HWND, HFONT> givenFonts;  // what a handler gave each control, at 96 DPI
    std::map<HWND, HFONT> scaledFonts; // their copies at `dpi`

    void FreeScaledFonts() {
        for (auto& [control, font] : scaledFonts) {
            DeleteObject(font);
        }
        scaledFonts.clear();
    }
};

std::mutex layoutsMutex;
std::map<HWND, DpiLayout> layouts;

HFONT ScaledCopy(HFONT font, UINT dpi) {
    LOGFONTW description{};
    if (GetObjectW(font, sizeof description, &description) == 0) {
        return nullptr;
    }
    description.lfHeight = MulDiv(description.lfHeight, static_cast<int>(dpi), DesignDpi);
    description.lfWidth = MulDiv(description.lfWidth, static_cast<int>(dpi), DesignDpi);
    return CreateFontIndirectW(&description);
}

// Gives `control` the font it should have at the layout's DPI; the caller holds the lock.
HFONT FontFor(DpiLayout& layout, HWND control) {
    const auto given = layout.givenFonts.find(control);
    if (given == layout.givenFonts.end()) {
        return layout.dialogFont;
    }
    if (layout.dpi == DesignDpi) {
        return given->second;
    }
    HFONT& scaled = layout.scaledFonts[control];
    if (scaled == nullptr) {
        scaled = ScaledCopy(given->second, layout.dpi);
    }
    return scaled != nullptr ? scaled : given->second;
}

// Windows 10 1703 and later rescale a dialog themselves unless told not to; this layout
// is the one that every system gets.
void TakeOverDpiChanges(HWND dialog) {
    constexpr int DisableAll = 1; // DDC_DISABLE_ALL
    static const auto setBehaviour =
        User32Function<BOOL(WINAPI*)(HWND, int, int)>("SetDialogDpiChangeBehavior");
    if (setBehaviour != nullptr) {
        setBehaviour(dialog, DisableAll, DisableAll);
    }
}

// The dialog's controls in the template's order, which is the order the dialog manager
// created them in (ids need not be unique: a label's is often -1).
std::vector<HWND> TemplateControls(HWND dialog, const DialogTemplate& t) {
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD);
         child != nullptr && controls.size() < t.controls.size();
         child = GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
    }
    return controls;
}

void LayOut(HWND dialog, const DialogTemplate& t, UINT dpi, bool keepWindowRect) {
    const SIZE base = DesignBaseUnits(t);
    const std::vector<HWND> controls = TemplateControls(dialog, t);
    std::vector<std::pair<HWND, HFONT>> fonts;
    HFONT oldDialogFont = nullptr;
    {
        std::lock_guard lock(layoutsMutex);
        DpiLayout& layout = layouts[dialog];
        oldDialogFont = layout.dialogFont;
        layout.FreeScaledFonts();
        layout.dpi = dpi;
        layout.dialogFont = TemplateFont(t, dpi);
        for (HWND control : controls) {
            fonts.emplace_back(control, FontFor(layout, control));
        }
    }

    if (!keepWindowRect) {
        // The client area of the template's size, about the same centre.
        const RECT client = ToPixels(base, dpi, 0, 0, t.cx, t.cy);
        RECT frame = client;
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
        RECT now{};
        GetWindowRect(dialog, &now);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        SetWindowPos(dialog, nullptr, (now.left + now.right - width) / 2,
                     (now.top + now.bottom - height) / 2, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DialogControlTemplate& c = t.controls[i];
        const RECT r = ToPixels(base, dpi, c.x, c.y, c.cx, c.cy);
        SetWindowPos(controls[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (const auto& [control, font] : fonts) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (oldDialogFont != nullptr) {
        DeleteObject(oldDialogFont);
    }
    InvalidateRect(dialog, nullptr, TRUE);
}

} // namespace

UINT WindowDpi(HWND window) {
    const UINT dpi = SystemWindowDpi(window);
    return dpi != 0 ? dpi : SystemDpi();
}

void LayOutAtWindowDpi(HWND dialog, const DialogTemplate& t) {
    TakeOverDpiChanges(dialog);
    LayOut(dialog, t, WindowDpi(dialog), false);
}

void FollowDpiChange(HWND dialog, const DialogTemplate& t, WPARAM wParam, LPARAM lParam) {
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    if (suggested != nullptr) {
        SetWindowPos(dialog, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const UINT dpi = LOWORD(wParam);
    LayOut(dialog, t, dpi != 0 ? dpi : WindowDpi(dialog), suggested != nullptr);
}

HFONT FontAtWindowDpi(HWND control, HFONT font) {
    std::lock_guard lock(layoutsMutex);
    const auto layout = layouts.find(GetParent(control));
    if (layout == layouts.end() || font == nullptr) {
        return font;
    }
    layout->second.givenFonts[control] = font;
    if (const auto scaled = layout->second.scaledFonts.find(control);
        scaled != layout->second.scaledFonts.end()) {
        DeleteObject(scaled->second);
        layout->second.scaledFonts.erase(scaled);
    }
    return FontFor(layout->second, control);
}

void ForgetDpiLayout(HWND dialog) {
    std::lock_guard lock(layoutsMutex);
    const auto layout = layouts.find(dialog);
    if (layout == layouts.end()) {
        return;
    }
    layout->second.FreeScaledFonts();
    DeleteObject(layout->second.dialogFont);
    layouts.erase(layout);
}
