#include "../message_box_display.h"

#include "../../services/text.h"
#include "../afxwin.h"
#include "window_handle.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <future>

namespace {

QMessageBox::Icon IconOf(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The button the user pressed as the system's box returns it.
int ResultOf(int button) {
    switch (button) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

QMessageBox* NewBox(const std::wstring& text, UINT type) {
    CWnd* owner = AfxGetMainWnd();
    QWidget* parent = owner != nullptr ? WidgetOf(*owner) : nullptr;
    // Titled as the framework titles its boxes: the application's title from the
    // resources, else the program's name.
    std::wstring title;
    const QString caption = LoadStringW(AFX_IDS_APP_TITLE, title) != FALSE
                                ? QString::fromStdWString(title)
                                : QApplication::applicationName();
    auto* box = new QMessageBox(IconOf(type), caption, QString::fromStdWString(DisplayText(text)),
                                QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    if ((type & 0xF) == MB_YESNO) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton((type & MB_DEFBUTTON2) != 0 ? QMessageBox::No : QMessageBox::Yes);
        // Closing the box answers no, as on Windows, where a yes-or-no box cannot be
        // closed otherwise.
        box->setEscapeButton(QMessageBox::No);
    }
    return box;
}

} // namespace

int ShowMessageBox(const std::wstring& message, UINT type) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        return IDOK;
    }
    if (QThread::currentThread() == app->thread()) {
        QMessageBox* box = NewBox(message, type);
        const int button = box->exec();
        delete box;
        return ResultOf(button);
    }
    // From another thread: the box is shown by the window's thread without a modal loop
    // of its own, so the window's thread goes on with its work; this thread waits until
    // the user has closed the box.
    auto closed = std::make_shared<std::promise<int>>();
    std::future<int> waitForClose = closed->get_future();
    QMetaObject::invokeMethod(
        app,
        [message, type, closed] {
            QMessageBox* box = NewBox(message, type);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            QObject::connect(box, &QMessageBox::finished,
                             [closed](int button) { closed->set_value(ResultOf(button)); });
            box->show();
        },
        Qt::QueuedConnection);
    return waitForClose.get();
}
