/*
 * Waits for a given time while the window goes on being painted. SleepKeepingWindowDrawn runs a
 * nested event loop that a timer ends, and meanwhile an InputDropper on the application object
 * swallows the window's input and close requests. Without a widget or an application it simply
 * sleeps.
 */
#include "../window_wait.h"

#include "window_handle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <thread>

namespace {

class InputDropper final : public QObject {
public:
    explicit InputDropper(QWidget* window) : target(window) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!IsInput(event->type())) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        // Other top-level windows keep their input; a child control is matched through its
        // window().
        if (widget == nullptr || target == nullptr || widget->window() != target) {
            return false;
        }
        // An ignored close event is refused, so the window stays open; returning true keeps the
        // event from its receiver.
        event->ignore();
        return true;
    }

private:
    static bool IsInput(QEvent::Type type) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::Close:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
    QWidget* target;
};

} // namespace

void SleepKeepingWindowDrawn(CWnd& window, unsigned milliseconds) {
    QWidget* widget = WidgetOf(window);
    if (widget == nullptr || QCoreApplication::instance() == nullptr) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds - timer.elapsed()));
        }
        return;
    }
    InputDropper dropper(widget->window());
    QCoreApplication::instance()->installEventFilter(&dropper);
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(milliseconds), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    // Paints, timers and posted events are still delivered here, so their handlers can run before
    // the wait returns.
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&dropper);
}
