#include "../afxwin.h"

namespace {
const ResourceModule* resourceModule = nullptr;
} // namespace

void AfxSetResourceModule(const ResourceModule* module) {
    resourceModule = module;
}

const ResourceModule* AfxGetResourceModule() {
    return resourceModule;
}

// The program's string table first, then the resource module linked in.
BOOL LoadStringW(UINT resourceId, std::wstring& text) {
    const wchar_t* stored = nullptr;
    const int length = ::LoadStringW(GetModuleHandleW(nullptr), resourceId,
                                     reinterpret_cast<wchar_t*>(&stored), 0);
    if (length > 0 && stored != nullptr) {
        text.assign(stored, static_cast<std::size_t>(length));
        return TRUE;
    }
    if (resourceModule == nullptr) {
        return FALSE;
    }
    const auto it = resourceModule->strings.find(resourceId);
    if (it == resourceModule->strings.end()) {
        return FALSE;
    }
    text = it->second;
    return TRUE;
}

HICON LoadIconW(UINT resourceId) {
    return ::LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId));
}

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
    const BOOL deleted = ::DeleteObject(handle);
    handle = nullptr;
    return deleted;
}

// The colour is applied to the system's device context by whoever asked for it (the
// dialog procedure, for WM_CTLCOLOR*).
COLORREF CDC::SetTextColor(COLORREF color) {
    const COLORREF previous = textColor;
    textColor = color;
    textColorSet = true;
    return previous;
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

CPaintDC::CPaintDC(CWnd* wnd) {
    window = wnd;
}
