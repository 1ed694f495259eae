// The main window offscreen over the real USB device list, driven from standard input,
// for checks on a machine with a controller attached. It prints what the window shows
// after it has opened, then, for each line "scan" it reads, clicks "Scan for
// Controller" and prints what the window shows afterwards:
//   Port text: <text of the port field, line feeds written as \n>
//   Scan for Controller: shown|hidden
#include "../app/CQVXBootloaderDlg.h"
#include "../app/Resources.h"
#include "../app/resource.h"
#include "../platform/linux/sysfs_usb_devices.h"
#include "../platform/message_box.h"
#include "../platform/qt/window_handle.h"
#include "../platform/text.h"

#include <QAbstractButton>
#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void PrintView(CQVXBootloaderDlg& dialog) {
    QApplication::processEvents();
    std::string port = NarrowForLocale(dialog.GetDlgItem(IDC_PORT_TEXT)->GetWindowText());
    for (std::size_t at = port.find('\n'); at != std::string::npos; at = port.find('\n', at)) {
        port.replace(at, 1, "\\n");
    }
    std::printf("Port text: %s\n", port.c_str());
    std::printf("Scan for Controller: %s\n",
                dialog.GetDlgItem(IDC_SCAN)->IsWindowVisible() ? "shown" : "hidden");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    AfxPrepareProcess();
    QApplication app(argc, argv);
    UseLoaderResources();
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>("/sys"));
    SetMessageBoxHandler([](const std::wstring& text) {
        std::printf("Message: %s\n", NarrowForLocale(text).c_str());
        return IDOK;
    });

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
