#include "window_handle.h"

#include "../resource_module.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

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

// A paint draws through a painter on the window's widget; outside a paint there is none.
struct CDC::Surface {
    std::unique_ptr<QPainter> painter;
};

CDC::CDC() = default;
CDC::~CDC() = default;

CPaintDC::CPaintDC(CWnd* wnd) {
    window = wnd;
    WindowHandle* handle = wnd != nullptr ? wnd->m_hWnd : nullptr;
    if (handle != nullptr && handle->inPaint && handle->widget != nullptr) {
        surface = std::make_unique<Surface>();
        surface->painter = std::make_unique<QPainter>(handle->widget);
    }
}

CPaintDC::~CPaintDC() = default;

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    if (window == nullptr || window->m_hWnd == nullptr || icon == nullptr) {
        return FALSE;
    }
    WindowHandle* handle = window->m_hWnd;
    handle->iconDrawn = true;
    handle->iconDrawnAt = QPoint(x, y);
    if (surface != nullptr) {
        const int size = GetSystemMetrics(SM_CXICON);
        icon->icon.paint(surface->painter.get(), QRect(x, y, size, size));
    } else if (handle->inPaint && handle->widget != nullptr) {
        QPainter painter(handle->widget);
        const int size = GetSystemMetrics(SM_CXICON);
        icon->icon.paint(&painter, QRect(x, y, size, size));
    }
    return TRUE;
}

namespace {

QColor QColorOf(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// RECT's right and bottom lie outside it, as in every GDI call.
QRect QRectOf(const RECT& rect) {
    return QRect(QPoint(rect.left, rect.top),
                 QSize(rect.right - rect.left, rect.bottom - rect.top));
}

// The system's 8 x 8 hatch patterns, one byte a row, the leftmost pixel in the high bit.
constexpr unsigned char HatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

// The Qt brush that paints `brush`: a hatch is a tile of its lines over the background
// colour, or over nothing when the background is transparent.
QBrush QBrushOf(const BrushObject& brush, COLORREF background, int backgroundMode) {
    if (brush.hatch < 0) {
        return QBrush(QColorOf(brush.color));
    }
    QImage tile(8, 8, QImage::Format_ARGB32);
    tile.fill(backgroundMode == OPAQUE ? QColorOf(background) : QColor(Qt::transparent));
    const QRgb line = QColorOf(brush.color).rgb();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if ((HatchRows[brush.hatch][y] & (0x80 >> x)) != 0) {
                tile.setPixel(x, y, line);
            }
        }
    }
    return QBrush(tile);
}

// DrawText's format as Qt's alignment and text flags. A single line is centred
// vertically only with DT_VCENTER; an ampersand marks a mnemonic unless DT_NOPREFIX.
int QTextFlagsOf(UINT format) {
    int flags = (format & DT_CENTER) != 0  ? Qt::AlignHCenter
                : (format & DT_RIGHT) != 0 ? Qt::AlignRight
                                           : Qt::AlignLeft;
    flags |= (format & DT_SINGLELINE) != 0 && (format & DT_VCENTER) != 0 ? Qt::AlignVCenter
                                                                         : Qt::AlignTop;
    if ((format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0) {
        flags |= Qt::TextWordWrap;
    }
    if ((format & DT_NOPREFIX) == 0) {
        flags |= Qt::TextShowMnemonic;
    }
    return flags;
}

} // namespace

// Windows' own CDC::FillSolidRect paints with the background colour, which it leaves set.
void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    SetBkColor(color);
    if (surface != nullptr && rect != nullptr) {
        surface->painter->fillRect(QRectOf(*rect), QColorOf(color));
    }
}

BOOL CDC::FillRect(const RECT* rect, CBrush* brush) {
    if (surface == nullptr || rect == nullptr || brush == nullptr ||
        brush->GetSafeHandle() == nullptr) {
        return FALSE;
    }
    const BrushObject& object = *brush->GetSafeHandle();
    if (!object.hollow) {
        // Hatches line up from the window's corner, whichever rectangle they fill.
        surface->painter->setBrushOrigin(0, 0);
        surface->painter->fillRect(QRectOf(*rect),
                                   QBrushOf(object, backgroundColor, backgroundMode));
    }
    return TRUE;
}

BOOL CDC::FrameRect(const RECT* rect, CBrush* brush) {
    if (surface == nullptr || rect == nullptr || brush == nullptr ||
        brush->GetSafeHandle() == nullptr) {
        return FALSE;
    }
    const QRect area = QRectOf(*rect);
    if (area.isEmpty()) {
        return TRUE;
    }
    const QBrush fill = QBrushOf(*brush->GetSafeHandle(), backgroundColor, backgroundMode);
    QPainter& painter = *surface->painter;
    painter.fillRect(QRect(area.left(), area.top(), area.width(), 1), fill);
    painter.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), fill);
    painter.fillRect(QRect(area.left(), area.top(), 1, area.height()), fill);
    painter.fillRect(QRect(area.right(), area.top(), 1, area.height()), fill);
    return TRUE;
}

int CDC::DrawTextW(const std::wstring& text, RECT* rect, UINT format) {
    if (surface == nullptr || rect == nullptr) {
        return 0;
    }
    QPainter& painter = *surface->painter;
    // Text is drawn in the selected font, or else in the window's.
    if (selectedFont != nullptr && selectedFont->GetSafeHandle() != nullptr) {
        painter.setFont(QFontOf(*selectedFont->GetSafeHandle()));
    } else if (window != nullptr && window->m_hWnd != nullptr &&
               window->m_hWnd->widget != nullptr) {
        painter.setFont(window->m_hWnd->widget->font());
    }
    QString value = QString::fromStdWString(text);
    if ((format & DT_SINGLELINE) != 0) {
        value.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    }
    const QRect area = QRectOf(*rect);
    const int flags = QTextFlagsOf(format);
    if ((format & DT_END_ELLIPSIS) != 0 && (format & DT_WORDBREAK) == 0) {
        value = painter.fontMetrics().elidedText(value, Qt::ElideRight, area.width(), flags);
    }
    const QRect extent = painter.boundingRect(area, flags, value);
    if ((format & DT_CALCRECT) != 0) {
        // Only measures: the text's width from the left edge, its height from the top.
        rect->right = rect->left + extent.width();
        rect->bottom = rect->top + extent.height();
        return extent.height();
    }
    if (backgroundMode == OPAQUE) {
        painter.fillRect(extent.intersected(area), QColorOf(backgroundColor));
    }
    painter.setPen(QColorOf(textColor));
    painter.drawText(area, flags, value);
    return extent.height();
}

int CDC::GetDeviceCaps(int index) const {
    const QWidget* widget =
        window != nullptr && window->m_hWnd != nullptr ? window->m_hWnd->widget.data() : nullptr;
    const QScreen* screen = widget != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 0;
    }
    switch (index) {
    case LOGPIXELSX:
        return qRound(screen->logicalDotsPerInchX());
    case LOGPIXELSY:
        return qRound(screen->logicalDotsPerInchY());
    default:
        return 0;
    }
}
