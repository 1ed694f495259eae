#include "../message_box_display.h"

#include "../../services/text.h"
#include "../afxwin.h"
#include "window_handle.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <future>

namespace {

QMessageBox* NewBox(const std::wstring& text) {
    CWnd* owner = AfxGetMainWnd();
    QWidget* parent = owner != nullptr ? WidgetOf(*owner) : nullptr;
    // Titled as the framework titles its boxes: the application's title from the
    // resources, else the program's name.
    std::wstring title;
    const QString caption = LoadStringW(AFX_IDS_APP_TITLE, title) != FALSE
                                ? QString::fromStdWString(title)
                                : QApplication::applicationName();
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, caption, QString::fromStdWString(DisplayText(text)),
                        QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

int ShowMessageBox(const std::wstring& message, UINT /*type*/) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        return IDOK;
    }
    if (QThread::currentThread() == app->thread()) {
        QMessageBox* box = NewBox(message);
        box->exec();
        delete box;
        return IDOK;
    }
    // From another thread: the box is shown by the window's thread without a modal loop
    // of its own, so the window's thread goes on with its work; this thread waits until
    // the user has closed the box.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> waitForClose = closed->get_future();
    QMetaObject::invokeMethod(
        app,
        [message, closed] {
            QMessageBox* box = NewBox(message);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            QObject::connect(box, &QMessageBox::finished, [closed] { closed->set_value(); });
            box->show();
        },
        Qt::QueuedConnection);
    waitForClose.wait();
    return IDOK;
}
