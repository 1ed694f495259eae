// The Qt window of a dialog: turns Qt's events into the dialog's messages.
#pragma once

#include "window_handle.h"

#include <QDialog>

class DialogWindow final : public QDialog {
    Q_OBJECT
public:
    DialogWindow(CDialogEx& owner, QWidget* parent, Qt::WindowFlags flags);
    ~DialogWindow() override;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // WM_SIZE with the client area's size; WM_LBUTTONDOWN with the point in it.
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The window's timers (window_timers.cpp) and posted messages (posted_messages.cpp).
    void timerEvent(QTimerEvent* event) override;
    void customEvent(QEvent* event) override;
    // Files dropped on the window (drop_files.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CDialogEx& owner;
};

// While a dialog's window lives, messages posted to the dialog reach it.
void AcceptPostedMessages(const CWnd& owner, DialogWindow* window);
void RefusePostedMessages(const CWnd& owner);
