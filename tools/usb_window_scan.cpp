// The main window offscreen over the real USB device list, driven from standard input,
// for checks on a machine with a controller attached. It prints what the window shows
// after it has opened, then, for each line "scan" it reads, clicks "Scan for
// Controller" and prints what the window shows afterwards:
//   Port text: <text of the port field, line feeds written as \n>
//   Scan for Controller: shown|hidden
#include "../app/resource.h"
#include "../platform/windows/qt/window_handle.h"
#include "usb_window.h"

#include <QAbstractButton>
#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void PrintView(CQVXBootloaderDlg& dialog) {
    QApplication::processEvents();
    std::printf("Port text: %s\n", PortTextOf(dialog).c_str());
    std::printf("Scan for Controller: %s\n", ScanButtonStateOf(dialog));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    AfxPrepareProcess();
    QApplication app(argc, argv);
    PrepareLoaderOnRealUsb(
        [](const std::string& text) { std::printf("Message: %s\n", text.c_str()); });

    CQVXBootloaderDlg dialog;
    if (!dialog.CreateModeless()) {
        std::fprintf(stderr, "usb-window-scan: the window could not be built\n");
        return 1;
    }
    PrintView(dialog);
    for (std::string line; std::getline(std::cin, line);) {
        if (line != "scan") {
            std::fprintf(stderr, "usb-window-scan: unknown request \"%s\"\n", line.c_str());
            continue;
        }
        static_cast<QAbstractButton*>(WidgetOf(*dialog.GetDlgItem(IDC_SCAN)))->click();
        PrintView(dialog);
    }
    return 0;
}
