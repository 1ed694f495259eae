#include "dialog_window.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QResizeEvent>

DialogWindow::DialogWindow(CDialogEx& dialog, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), owner(dialog) {
    AcceptPostedMessages(owner, this);
}

DialogWindow::~DialogWindow() {
    RefusePostedMessages(owner);
}

// Escape: the dialog manager's cancel command.
void DialogWindow::reject() {
    owner.SendMessageW(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// A request to close the window never closes it by itself: it becomes WM_CLOSE, which
// the dialog's default handling turns into the cancel command.
void DialogWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    owner.SendMessageW(WM_CLOSE);
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    owner.m_hWnd->inPaint = true;
    owner.SendMessageW(WM_PAINT);
    owner.m_hWnd->inPaint = false;
    QDialog::paintEvent(event);
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (owner.m_hWnd == nullptr) {
        return;
    }
    const WPARAM kind = isMinimized()   ? SIZE_MINIMIZED
                        : isMaximized() ? SIZE_MAXIMIZED
                                        : SIZE_RESTORED;
    // The widget's size, not the event's: when the window is maximised the event that
    // tells the new state can carry the size from before it.
    owner.SendMessageW(WM_SIZE, kind,
                       MAKELPARAM(static_cast<WORD>(width()), static_cast<WORD>(height())));
}

void DialogWindow::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    if (owner.m_hWnd == nullptr || event->button() != Qt::LeftButton) {
        return;
    }
    WPARAM keys = MK_LBUTTON;
    if ((event->buttons() & Qt::RightButton) != 0) {
        keys |= MK_RBUTTON;
    }
    if ((event->modifiers() & Qt::ShiftModifier) != 0) {
        keys |= MK_SHIFT;
    }
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        keys |= MK_CONTROL;
    }
    const QPoint point = event->position().toPoint();
    owner.SendMessageW(WM_LBUTTONDOWN, keys,
                       MAKELPARAM(static_cast<WORD>(point.x()), static_cast<WORD>(point.y())));
}
