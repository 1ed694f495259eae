// Prints where the main window places each control of its template, as "control ID X Y
// WIDTH HEIGHT" in client pixels, so that the Windows build's window can be checked
// against this one. Runs offscreen.
#include "../app/CQVXBootloaderDlg.h"
#include "../app/Resources.h"
#include "../app/resource.h"
#include "../platform/windows/qt/window_handle.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    AfxPrepareProcess();
    QApplication app(argc, argv);
    UseLoaderResources();
    CQVXBootloaderDlg dialog;
    if (!dialog.CreateModeless()) {
        return 1;
    }
    for (const DialogControlTemplate& control :
         LoaderResources().dialogs.at(IDD_QVX_BOOTLOADER_DIALOG).controls) {
        const QRect r = WidgetOf(*dialog.GetDlgItem(control.id))->geometry();
        std::printf("control %d %d %d %d %d\n", control.id, r.x(), r.y(), r.width(), r.height());
    }
    return 0;
}
