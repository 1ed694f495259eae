// Messages posted to a dialog on Qt: events posted to its widget, which Qt hands to the
// widget's thread. A poster on another thread may race the window's end, so the windows
// that take posts are listed under a lock: a post either finds the widget alive and
// queues its event (which the widget's end discards), or finds it gone and fails.
#include "dialog_window.h"

#include <QCoreApplication>
#include <QEvent>

#include <map>
#include <mutex>

namespace {

const QEvent::Type PostedMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage final : public QEvent {
public:
    PostedMessage(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(PostedMessageType), message(message), wParam(wParam), lParam(lParam) {}
    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;
};

std::mutex receiversMutex;
std::map<const CWnd*, DialogWindow*> receivers;

} // namespace

void AcceptPostedMessages(const CWnd& owner, DialogWindow* window) {
    std::lock_guard lock(receiversMutex);
    receivers[&owner] = window;
}

void RefusePostedMessages(const CWnd& owner) {
    std::lock_guard lock(receiversMutex);
    receivers.erase(&owner);
}

BOOL CWnd::PostMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(receiversMutex);
    const auto it = receivers.find(this);
    if (it == receivers.end()) {
        return FALSE;
    }
    QCoreApplication::postEvent(it->second, new PostedMessage(message, wParam, lParam));
    return TRUE;
}

void DialogWindow::customEvent(QEvent* event) {
    if (event->type() != PostedMessageType) {
        QDialog::customEvent(event);
        return;
    }
    const auto* posted = static_cast<PostedMessage*>(event);
    owner.SendMessageW(posted->message, posted->wParam, posted->lParam);
}
