/*
 * Looks up strings and icons in the program's own resources, and draws icons directly on a window.
 */
#include "../afxwin.h"
#include "../resource_module.h"

// The program's string table first, then the resource module linked in.
BOOL LoadStringW(UINT resourceId, std::wstring& text) {
    const wchar_t* stored = nullptr;
    // A buffer size of 0 makes the system hand back a pointer to the resource itself. That text
    // need not be NUL-terminated, so the returned length bounds the copy.
    const int length = ::LoadStringW(GetModuleHandleW(nullptr), resourceId,
                                     reinterpret_cast<wchar_t*>(&stored), 0);
    if (length > 0 && stored != nullptr) {
        text.assign(stored, static_cast<std::size_t>(length));
        return TRUE;
    }
    return LoadModuleString(resourceId, text);
}

HICON LoadIconW(UINT resourceId) {
    return ::LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId));
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (window == nullptr || window->m_hWnd == nullptr) {
        return FALSE;
    }
    HDC dc = GetDC(window->m_hWnd);
    const BOOL drawn = ::DrawIcon(dc, x, y, icon);
    ReleaseDC(window->m_hWnd, dc);
    return drawn;
}
