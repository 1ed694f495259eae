#include "window_handle.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>

#include <atomic>
#include <map>

namespace {
const ResourceModule* resourceModule = nullptr;
std::atomic<int> liveFonts{0};
BrushObject stockBrushes[8] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
} // namespace

void AfxSetResourceModule(const ResourceModule* module) {
    resourceModule = module;
}
const ResourceModule* AfxGetResourceModule() {
    return resourceModule;
}

BOOL LoadStringW(UINT resourceId, std::wstring& text) {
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

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}

HICON LoadIconW(UINT resourceId) {
    // Icons are shared and live as long as the process, as loaded icon resources do.
    static std::map<UINT, IconObject> loaded;
    if (const auto it = loaded.find(resourceId); it != loaded.end()) {
        return &it->second;
    }
    if (resourceModule == nullptr ||
        std::find(resourceModule->icons.begin(), resourceModule->icons.end(), resourceId) ==
            resourceModule->icons.end()) {
        return nullptr;
    }
    const QDir dir(QStringLiteral(":/icons/%1").arg(resourceId));
    QIcon icon;
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
        icon.addFile(dir.filePath(file));
    }
    if (icon.isNull()) {
        return nullptr;
    }
    return &(loaded[resourceId] = IconObject{icon});
}

HFONT CreateFontW(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD /*charSet*/,
                  DWORD /*outPrecision*/, DWORD /*clipPrecision*/, DWORD /*quality*/,
                  DWORD /*pitchAndFamily*/, const wchar_t* faceName) {
    // The face name decides the font, as Windows' font mapper lets a face name win
    // over the pitch and family.
    auto* object = new FontObject;
    object->face = faceName != nullptr ? faceName : L"";
    object->height = height;
    object->italic = italic != 0;
    object->weight = weight;
    QFont font(QString::fromStdWString(object->face));
    if (height < 0) {
        font.setPixelSize(-height); // character height
    } else if (height > 0) {
        // Cell height: scale the pixel size so that ascent plus descent is `height`.
        font.setPixelSize(height);
        const int cell = QFontMetrics(font).height();
        if (cell > 0) {
            font.setPixelSize(std::max(1, height * height / cell));
        }
    }
    if (weight > 0) {
        font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    }
    font.setItalic(italic != 0);
    font.setUnderline(underline != 0);
    font.setStrikeOut(strikeOut != 0);
    object->font = font;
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
    ::DeleteObject(Detach());
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    const COLORREF previous = textColor;
    textColor = color;
    textColorSet = true;
    return previous;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (window == nullptr || window->m_hWnd == nullptr || icon == nullptr) {
        return FALSE;
    }
    WindowHandle* handle = window->m_hWnd;
    handle->iconDrawn = true;
    handle->iconDrawnAt = QPoint(x, y);
    if (handle->inPaint && handle->widget != nullptr) {
        QPainter painter(handle->widget);
        const int size = GetSystemMetrics(SM_CXICON);
        icon->icon.paint(&painter, QRect(x, y, size, size));
    }
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* wnd) {
    window = wnd;
}
