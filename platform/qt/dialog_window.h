// The Qt window of a dialog: turns Qt's events into the dialog's messages.
#pragma once

#include "window_handle.h"

#include <QDialog>

class DialogWindow final : public QDialog {
    Q_OBJECT
public:
    DialogWindow(CDialogEx& owner, QWidget* parent, Qt::WindowFlags flags);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CDialogEx& owner;
};
