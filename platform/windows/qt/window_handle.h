// What a window handle holds on Qt. Private to the platform layer (and its tests).
#pragma once

#include "../afxwin.h"
#include "../linux/gdi_objects.h"

#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <map>

class QEventLoop;

struct WindowHandle {
    QPointer<QWidget> widget;
    int controlId = 0;
    CWnd* boundWnd = nullptr; // the member that DDX_Control bound, or the dialog itself
    ControlKind kind = ControlKind::Static;
    bool isDialog = false;
    HFONT font = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    QEventLoop* modalLoop = nullptr;
    int endResult = 0;
    bool inPaint = false;
    bool iconDrawn = false;
    QPoint iconDrawnAt;
    std::map<UINT_PTR, int> timers; // the window's timer ids, and Qt's
    std::vector<std::unique_ptr<WindowHandle>> children;
};

struct IconObject {
    QIcon icon;
};

// The Qt font that draws a font made by CreateFontW.
QFont QFontOf(const FontObject& font);

// The Qt widget behind a window, for tests that look at what a person would see.
QWidget* WidgetOf(const CWnd& window);
