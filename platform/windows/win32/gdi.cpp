/*
 * Loads strings and icons from the program's resources and draws for CDC objects on Win32 device
 * contexts. CPaintDC begins a paint in its constructor and ends it in its destructor, and keeps
 * the context in the surface meanwhile. Colours, background mode and font are held in the CDC
 * object, and ApplyState copies them to the real context before FillRect, FrameRect and DrawTextW.
 * With no surface, DrawIcon and GetDeviceCaps borrow a context for the call, while the other
 * drawing methods draw nothing.
 */
#include "../afxwin.h"
#include "../resource_module.h"

// The program's string table first, then the resource module linked in.
BOOL LoadStringW(UINT resourceId, std::wstring& text) {
    const wchar_t* stored = nullptr;
    // A buffer size of 0 makes the system store a pointer to the resource itself instead of
    // copying. That text need not end in NUL, so the returned length decides where it stops.
    const int length = ::LoadStringW(GetModuleHandleW(nullptr), resourceId,
                                     reinterpret_cast<wchar_t*>(&stored), 0);
    if (length > 0 && stored != nullptr) {
        text.assign(stored, static_cast<std::size_t>(length));
        return TRUE;
    }
    // Reached for an empty string as well as a missing one, since both give length 0.
    return LoadModuleString(resourceId, text);
}

HICON LoadIconW(UINT resourceId) {
    return ::LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId));
}

// A paint draws on the device context that BeginPaint gave; outside a paint there is
// none.
struct CDC::Surface {
    HWND window = nullptr;
    PAINTSTRUCT paint{};
    HDC dc = nullptr;
};

CDC::CDC() = default;
// Defined here, where Surface is a complete type and can be deleted.
CDC::~CDC() = default;

CPaintDC::CPaintDC(CWnd* wnd) {
    window = wnd;
    // Without a window the surface stays null, and the destructor has no paint to end.
    if (wnd != nullptr && wnd->m_hWnd != nullptr) {
        surface = std::make_unique<Surface>();
        surface->window = wnd->m_hWnd;
        surface->dc = BeginPaint(wnd->m_hWnd, &surface->paint);
    }
}

CPaintDC::~CPaintDC() {
    if (surface != nullptr && surface->dc != nullptr) {
        EndPaint(surface->window, &surface->paint);
    }
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (window == nullptr || window->m_hWnd == nullptr) {
        return FALSE;
    }
    if (surface != nullptr && surface->dc != nullptr) {
        return ::DrawIcon(surface->dc, x, y, icon);
    }
    // Outside a paint the icon goes straight to the window's client area, and the next repaint may
    // erase it.
    HDC dc = GetDC(window->m_hWnd);
    const BOOL drawn = ::DrawIcon(dc, x, y, icon);
    ReleaseDC(window->m_hWnd, dc);
    return drawn;
}

namespace {

// The DC's colours, background mode and font as this object holds them; text is drawn
// in the selected font, or else in the window's.
void ApplyState(HDC dc, COLORREF textColor, COLORREF background, int backgroundMode,
                CFont* selectedFont, CWnd* window) {
    ::SetTextColor(dc, textColor);
    ::SetBkColor(dc, background);
    ::SetBkMode(dc, backgroundMode);
    HFONT font = selectedFont != nullptr ? selectedFont->GetSafeHandle() : nullptr;
    // A selected font object that has no handle also falls back to the window's font.
    if (font == nullptr && window != nullptr) {
        font = window->GetFont();
    }
    if (font != nullptr) {
        ::SelectObject(dc, font);
    }
}

} // namespace

// Windows' own CDC::FillSolidRect paints with the background colour, which it leaves set.
void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    SetBkColor(color);
    // Opaque text output with no characters fills the rectangle with the background colour, so no
    // brush is needed.
    if (surface != nullptr && surface->dc != nullptr && rect != nullptr) {
        ::SetBkColor(surface->dc, color);
        ::ExtTextOutW(surface->dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    }
}

BOOL CDC::FillRect(const RECT* rect, CBrush* brush) {
    if (surface == nullptr || surface->dc == nullptr || rect == nullptr || brush == nullptr) {
        return FALSE;
    }
    ApplyState(surface->dc, textColor, backgroundColor, backgroundMode, selectedFont, window);
    return ::FillRect(surface->dc, rect, brush->GetSafeHandle()) != 0 ? TRUE : FALSE;
}

BOOL CDC::FrameRect(const RECT* rect, CBrush* brush) {
    if (surface == nullptr || surface->dc == nullptr || rect == nullptr || brush == nullptr) {
        return FALSE;
    }
    ApplyState(surface->dc, textColor, backgroundColor, backgroundMode, selectedFont, window);
    return ::FrameRect(surface->dc, rect, brush->GetSafeHandle()) != 0 ? TRUE : FALSE;
}

int CDC::DrawTextW(const std::wstring& text, RECT* rect, UINT format) {
    if (surface == nullptr || surface->dc == nullptr || rect == nullptr) {
        return 0;
    }
    ApplyState(surface->dc, textColor, backgroundColor, backgroundMode, selectedFont, window);
    // The length is passed explicitly, so the text is not cut at a NUL inside it. The result is
    // the text's height, and 0 means failure, as in the early return above.
    return ::DrawTextW(surface->dc, text.c_str(), static_cast<int>(text.size()), rect, format);
}

int CDC::GetDeviceCaps(int index) const {
    if (surface != nullptr && surface->dc != nullptr) {
        return ::GetDeviceCaps(surface->dc, index);
    }
    HDC screen = GetDC(nullptr);
    const int value = ::GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return value;
}
