#include "window_handle.h"

#include "../resource_module.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>

#include <map>

BOOL LoadStringW(UINT resourceId, std::wstring& text) {
    return LoadModuleString(resourceId, text);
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
    const ResourceModule* resourceModule = AfxGetResourceModule();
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

QFont QFontOf(const FontObject& object) {
    // The face name decides the font, as Windows' font mapper lets a face name win
    // over the pitch and family.
    QFont font(QString::fromStdWString(object.face));
    const int height = object.height;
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
    if (object.weight > 0) {
        font.setWeight(static_cast<QFont::Weight>(std::clamp(object.weight, 100, 900)));
    }
    font.setItalic(object.italic);
    font.setUnderline(object.underline);
    font.setStrikeOut(object.strikeOut);
    return font;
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
