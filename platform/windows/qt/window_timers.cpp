// A window's timers on Qt: Qt timers of the dialog's own widget, whose events become
// WM_TIMER with the window's id.
#include "dialog_window.h"

#include <QTimerEvent>

// Setting an id that is running again restarts it with the new period, as on Windows.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void* /*unused*/) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr || !m_hWnd->isDialog) {
        return 0;
    }
    KillTimer(id);
    const int qtId = widget->startTimer(std::chrono::milliseconds(elapse), Qt::PreciseTimer);
    if (qtId == 0) {
        return 0;
    }
    m_hWnd->timers[id] = qtId;
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    QWidget* widget = WidgetOf(*this);
    if (widget == nullptr) {
        return FALSE;
    }
    const auto it = m_hWnd->timers.find(id);
    if (it == m_hWnd->timers.end()) {
        return FALSE;
    }
    widget->killTimer(it->second);
    m_hWnd->timers.erase(it);
    return TRUE;
}

void DialogWindow::timerEvent(QTimerEvent* event) {
    if (owner.m_hWnd == nullptr) {
        return;
    }
    for (const auto& [id, qtId] : owner.m_hWnd->timers) {
        if (qtId == event->timerId()) {
            // The handler may kill the timer, and with it this entry.
            const UINT_PTR ticked = id;
            owner.SendMessageW(WM_TIMER, ticked);
            return;
        }
    }
    QDialog::timerEvent(event);
}
