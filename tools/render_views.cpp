// Renders the main window offscreen in its four views (at start, with a file chosen,
// during programming, finished) to PNG files in the given folder.
// Usage: render-views OUTPUT_FOLDER SAMPLE_FILE
#include "../app/CQVXBootloaderDlg.h"
#include "../app/Resources.h"
#include "../app/resource.h"
#include "../platform/services/text.h"
#include "../platform/windows/file_dialog.h"
#include "../platform/windows/message_box.h"
#include "../platform/windows/qt/window_handle.h"
#include "../simulator/ControllerBehindDeviceList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render-views OUTPUT_FOLDER SAMPLE_FILE\n");
        return 2;
    }
    AfxPrepareProcess();
    QApplication app(argc, argv);
    UseLoaderResources();
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));

    // Declared before the dialog, so it is destroyed after it and the device list stays in place
    // for the window's whole life.
    const ControllerBehindDeviceList controller;
    const std::wstring sample = WidenAnsi(argv[2]);
    // Answers at once with the sample in place of a dialog that would wait for a user. It holds
    // `sample` by reference, which therefore has to outlive the clicks below.
    SetFileDialogChooser([&](const FileDialogRequest&) { return std::optional(sample); });
    SetMessageBoxHandler([](const std::wstring& text) {
        std::fprintf(stderr, "message: %s\n", NarrowForLocale(text).c_str());
        return IDOK;
    });

    const QString folder = QString::fromLocal8Bit(argv[1]);
    CQVXBootloaderDlg dialog;
    if (!dialog.CreateModeless()) {
        return 1;
    }
    QWidget* window = WidgetOf(dialog);
    // Pending events run first, so that the picture shows the repaints the last click queued.
    const auto save = [&](const char* name) {
        QApplication::processEvents();
        const QString path =
            folder + QStringLiteral("/main-window-%1.png").arg(QLatin1String(name));
        window->grab().save(path);
        std::printf("%s\n", qPrintable(path));
    };
    // The cast is unchecked: `id` must belong to a button.
    const auto click = [&](int id) {
        static_cast<QAbstractButton*>(WidgetOf(*dialog.GetDlgItem(id)))->click();
    };
    save("start");
    click(IDC_OPEN_FILE);
    save("file-chosen");
    // Set before the click, because the click on Send returns only when the transfer is over: this
    // picture is taken from within it, 1.5 seconds in, as events are processed.
    QTimer::singleShot(1500, [&] { save("programming"); });
    click(IDC_SEND);
    save("finished");
    return 0;
}
