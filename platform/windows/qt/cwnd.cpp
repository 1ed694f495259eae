/*
 * Carries out the framework's window calls on Qt widgets. A CWnd reaches its widget through the
 * handle record in m_hWnd, which also holds the children, the font and the icons, and whose
 * boundWnd points back to the CWnd. DDX_Control and GetDlgItem make this two-way link, and the
 * destructor cuts the way back. Calls that need a widget ask WidgetOf and fall back to a zero,
 * empty or unchanged result when there is none. Messages sent with SendMessageW go through
 * WindowProc, and those without a handler end in DefWindowProc.
 */
#include "../../services/text.h"
#include "window_handle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

// The handle may have been bound to another CWnd since, so the back pointer is cleared only while
// it still names this one; otherwise the newer binding would be lost.
CWnd::~CWnd() {
    if (m_hWnd != nullptr && m_hWnd->boundWnd == this) {
        m_hWnd->boundWnd = nullptr;
    }
}

// Null when the CWnd has no handle or its handle holds no widget, so callers test the result
// before using it.
QWidget* WidgetOf(const CWnd& window) {
    return window.m_hWnd != nullptr ? window.m_hWnd->widget.data() : nullptr;
}

BOOL CWnd::ShowWindow(int command) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) {
        return FALSE;
    }
    // The result is the visibility before the call, not success, so it has to be read before
    // anything is shown or hidden.
    const BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    // Maximizing and restoring act on top-level widgets only; a control given either command falls
    // through to the plain show().
    if (command == SW_HIDE) {
        widget->hide();
    } else if (command == SW_MAXIMIZE && widget->isWindow()) {
        widget->showMaximized();
    } else if (command == SW_SHOWNORMAL && widget->isWindow()) {
        widget->showNormal();
        widget->raise();
        widget->activateWindow();
    } else {
        widget->show();
    }
    return wasVisible;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) {
        return FALSE;
    }
    // As with ShowWindow, the result is the earlier state: TRUE means the window was disabled
    // before the call.
    const BOOL wasDisabled = widget->isEnabled() ? FALSE : TRUE;
    widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

void CWnd::SetWindowText(const wchar_t* text) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) {
        return;
    }
    // A null text clears the window's text, as an empty one does.
    const QString value = QString::fromStdWString(DisplayText(text != nullptr ? text : L""));
    if (m_hWnd->isDialog) {
        widget->setWindowTitle(value);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        // setText leaves the cursor at the end, which would scroll a long text to its tail;
        // position 0 keeps its beginning in view.
        edit->setCursorPosition(0);
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) {
        lines->setPlainText(value);
    } else {
        widget->setWindowTitle(value);
    }
}

// Picks the text by the same chain of widget types as SetWindowText. A type added to one has to be
// added to the other, or a text set would not be the text read back.
std::wstring CWnd::GetWindowText() const {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) {
        return {};
    }
    QString value;
    if (m_hWnd->isDialog) {
        value = widget->windowTitle();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        value = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        value = button->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        value = edit->text();
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) {
        value = lines->toPlainText();
    } else {
        value = widget->windowTitle();
    }
    return value.toStdWString();
}

BOOL CWnd::IsWindowVisible() const {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) {
        return FALSE;
    }
    // A control counts as visible when it has the visible style, as on Windows: its
    // window may itself be hidden.
    return (widget->isWindow() ? widget->isVisible() : !widget->isHidden()) ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    QWidget* widget = WidgetOf(*this);
    return widget != nullptr && widget->isEnabled() ? TRUE : FALSE;
}

BOOL CWnd::IsIconic() const {
    QWidget* widget = WidgetOf(*this);
    return widget != nullptr && widget->isMinimized() ? TRUE : FALSE;
}

int CWnd::GetDlgCtrlID() const {
    return m_hWnd != nullptr ? m_hWnd->controlId : 0;
}

void CWnd::GetClientRect(RECT* rect) const {
    QWidget* widget = WidgetOf(*this);
    if (rect == nullptr) {
        return;
    }
    *rect = RECT{};
    // The client area starts at 0,0, so right and bottom are simply its width and height; without
    // a widget the rectangle stays all zero.
    if (widget != nullptr) {
        rect->right = widget->width();
        rect->bottom = widget->height();
    }
}

CWnd* CWnd::GetDlgItem(int id) const {
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    for (const auto& child : m_hWnd->children) {
        if (child->controlId == id) {
            // A control already bound, by DDX_Control or by an earlier call, gives that same CWnd,
            // so repeated calls return one object.
            if (child->boundWnd != nullptr) {
                return child->boundWnd;
            }
            // A new wrapper needs an owner, and only a dialog has the list for it: on any other
            // window an unbound child gives null although it exists.
            auto* dialog = dynamic_cast<const CDialogEx*>(this);
            if (dialog == nullptr) {
                return nullptr;
            }
            auto wrapper = std::make_unique<CWnd>();
            wrapper->m_hWnd = child.get();
            child->boundWnd = wrapper.get();
            CWnd* result = wrapper.get();
            // The dialog owns the wrapper, so callers must not delete the pointer or keep it
            // longer than the dialog does. `result` is taken before the move, which leaves
            // `wrapper` empty.
            const_cast<CDialogEx*>(dialog)->itemWrappers.push_back(std::move(wrapper));
            return result;
        }
    }
    return nullptr;
}

// Windows on this platform have no system menu.
CMenu* CWnd::GetSystemMenu(BOOL /*revert*/) {
    return nullptr;
}

BOOL CMenu::AppendMenuW(UINT /*flags*/, UINT /*id*/, const wchar_t* /*text*/) {
    return FALSE;
}

HFONT CWnd::GetFont() const {
    return m_hWnd != nullptr ? m_hWnd->font : nullptr;
}

void CWnd::Invalidate(BOOL /*erase*/) {
    if (QWidget* widget = WidgetOf(*this)) {
        widget->update();
    }
}

void CWnd::InvalidateRect(const RECT* rect, BOOL /*erase*/) {
    if (QWidget* widget = WidgetOf(*this)) {
        if (rect == nullptr) {
            widget->update();
        } else {
            // RECT's right and bottom lie just outside the area, so plain differences give the
            // size: 10,20,110,50 is 100 wide and 30 high.
            widget->update(
                QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
        }
    }
}

// A window's rectangle includes its frame, as on Windows; a control's is its widget's.
BOOL CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) {
        return FALSE;
    }
    // setGeometry takes the area inside the frame, so a top-level window's frame is taken off
    // first. With borders of 4 and a title bar of 30, a request for 0,0 and 400 by 300 becomes
    // 4,30 and 392 by 266.
    QRect client(x, y, width, height);
    if (widget->isWindow()) {
        const QRect frame = widget->frameGeometry();
        const QRect inner = widget->geometry();
        client.adjust(inner.left() - frame.left(), inner.top() - frame.top(),
                      inner.right() - frame.right(), inner.bottom() - frame.bottom());
        // A window without a sizing border keeps its size fixed against the user, not
        // against the program.
        if (widget->minimumSize() == widget->maximumSize()) {
            // This moves the minimum and maximum size together; left at the old size, they would
            // make setGeometry below keep it.
            widget->setFixedSize(client.size());
        }
    }
    widget->setGeometry(client);
    if (repaint != FALSE) {
        widget->update();
    }
    return TRUE;
}

void CWnd::GetWindowRect(RECT* rect) const {
    QWidget* widget = WidgetOf(*this);
    if (rect == nullptr) {
        return;
    }
    *rect = RECT{};
    if (widget == nullptr) {
        return;
    }
    // A control's own position is relative to its parent, hence the mapping to the screen. The
    // edges are computed from width and height because QRect::right() is left + width - 1: left 10
    // and width 100 must give 110, not 109.
    const QRect area = widget->isWindow()
                           ? widget->frameGeometry()
                           : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    *rect = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

void CWnd::ScreenToClient(RECT* rect) const {
    QWidget* widget = WidgetOf(*this);
    if (rect == nullptr || widget == nullptr) {
        return;
    }
    // Only the position shifts, the size stays: with the origin at 200,150, a left edge of 230
    // becomes 30.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    *rect = RECT{rect->left - origin.x(), rect->top - origin.y(), rect->right - origin.x(),
                 rect->bottom - origin.y()};
}

// No widget, or one that is not a button, counts as unchecked.
int CButton::GetCheck() const {
    auto* button = qobject_cast<QAbstractButton*>(WidgetOf(*this));
    return button != nullptr && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Any value other than BST_CHECKED unchecks the button.
void CButton::SetCheck(int check) {
    if (auto* button = qobject_cast<QAbstractButton*>(WidgetOf(*this))) {
        button->setChecked(check == BST_CHECKED);
    }
}

// Runs the handler at once on the calling thread, with no queue between, so the result is ready on
// return. Handlers touch widgets, which Qt allows only on the GUI thread, so callers must be on
// it.
LRESULT CWnd::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

HBRUSH CWnd::OnCtlColor(CDC* /*dc*/, CWnd* /*control*/, UINT /*kind*/) {
    return nullptr;
}

// Reached from WindowProc when no map entry takes the message, and from Default() when a handler
// passes its message on. Messages not listed here give 0.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_SETFONT: {
        auto font = reinterpret_cast<HFONT>(wParam);
        // Only the pointer is stored, for GetFont to hand out, so the font object must outlive its
        // use here. A null font puts the widget back to Qt's default.
        m_hWnd->font = font;
        widget->setFont(font != nullptr ? QFontOf(*font) : QFont());
        if (lParam != 0) {
            widget->update();
        }
        return 0;
    }
    case WM_SETICON: {
        auto icon = reinterpret_cast<HICON>(lParam);
        // Each size has its own slot, and the slot's earlier icon is returned to the sender. The
        // widget has just one icon, so the last non-null icon of either size is the one shown; a
        // null icon empties the slot but leaves the widget's icon.
        HICON& slot = wParam == ICON_BIG ? m_hWnd->bigIcon : m_hWnd->smallIcon;
        HICON previous = slot;
        slot = icon;
        if (icon != nullptr) {
            widget->setWindowIcon(icon->icon);
            // The first window's icon becomes the process's, so that windows without an
            // icon of their own (the About box, message boxes) show it in their title bar.
            if (QApplication::windowIcon().isNull()) {
                QApplication::setWindowIcon(icon->icon);
            }
        }
        return reinterpret_cast<LRESULT>(previous);
    }
    case PBM_SETRANGE: {
        auto* bar = qobject_cast<QProgressBar*>(widget);
        if (bar == nullptr) {
            return 0;
        }
        // Both the old and the new range travel as two 16-bit halves, minimum low and maximum
        // high: 0 to 100 is 0x640000.
        const LRESULT previous =
            MAKELPARAM(static_cast<WORD>(bar->minimum()), static_cast<WORD>(bar->maximum()));
        bar->setRange(LOWORD(static_cast<std::uintptr_t>(lParam)),
                      HIWORD(static_cast<std::uintptr_t>(lParam)));
        return previous;
    }
    case PBM_SETPOS: {
        auto* bar = qobject_cast<QProgressBar*>(widget);
        if (bar == nullptr) {
            return 0;
        }
        const LRESULT previous = bar->value();
        // A position outside the range is clamped to it, so the bar shows full.
        const int position = std::clamp(static_cast<int>(wParam), bar->minimum(), bar->maximum());
        // QProgressBar ignores a value outside its range, so an unclamped 150 on a range of 0 to
        // 100 would leave the bar where it was.
        bar->setValue(position);
        return previous;
    }
    case WM_CTLCOLOR: {
        // wParam carries a pointer to the sender's request, which has to be valid until the call
        // returns.
        auto* request = reinterpret_cast<CtlColorRequest*>(wParam);
        return reinterpret_cast<LRESULT>(OnCtlColor(request->dc, request->control, request->kind));
    }
    default:
        return 0;
    }
}

// Binds `control` to the first child with this id; when there is none, `control` stays as it was.
// A CWnd bound to the child earlier loses the back pointer but keeps its own handle, and its
// destructor then leaves the new binding alone.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (dx == nullptr || dx->m_pDlgWnd == nullptr || dx->m_pDlgWnd->m_hWnd == nullptr) {
        return;
    }
    for (const auto& child : dx->m_pDlgWnd->m_hWnd->children) {
        if (child->controlId == id) {
            control.m_hWnd = child.get();
            child->boundWnd = &control;
            return;
        }
    }
}
