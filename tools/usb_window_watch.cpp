// The main window offscreen over the real USB device list and the kernel's device
// events, for checks on a machine where controllers come and go: nobody presses
// anything. It prints what the window shows once it has opened, and again each time
// that changes, when the window has nothing left to do, each line stamped with the
// wall clock in whole milliseconds since the epoch (floored):
//   MILLISECONDS Port text: <text, line feeds written as \n> | Scan for Controller: shown|hidden
// It ends when its standard input ends.
#include "usb_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

std::string View(CQVXBootloaderDlg& dialog) {
    return "Port text: " + PortTextOf(dialog) +
           " | Scan for Controller: " + ScanButtonStateOf(dialog);
}

long long NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
    AfxPrepareProcess();
    QApplication app(argc, argv);
    PrepareLoaderOnRealUsb([](const std::string& text) {
        std::printf("%lld Message: %s\n", NowMilliseconds(), text.c_str());
        std::fflush(stdout);
    });

    CQVXBootloaderDlg dialog;
    if (!dialog.CreateModeless()) {
        std::fprintf(stderr, "usb-window-watch: the window could not be built\n");
        return 1;
    }
    std::string shown;
    const auto printIfChanged = [&] {
        const std::string view = View(dialog);
        if (view != shown) {
            shown = view;
            std::printf("%lld %s\n", NowMilliseconds(), view.c_str());
            std::fflush(stdout);
        }
    };
    printIfChanged();
    // Each time the event loop has handled everything and is about to wait.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     printIfChanged);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            QApplication::quit();
        }
    });
    return QApplication::exec();
}
