#include "dialog_window.h"

#include <QCloseEvent>

DialogWindow::DialogWindow(CDialogEx& dialog, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), owner(dialog) {}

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
