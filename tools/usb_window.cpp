/*
 * Puts the main window on the machine's own USB device list and turns what it shows into text fit
 * for printing. The preparation belongs before the dialog is created, so that the dialog finds its
 * resources and device source in place.
 */
#include "usb_window.h"

#include "../app/Resources.h"
#include "../app/resource.h"
#include "../platform/services/text.h"
#include "../platform/windows/linux/sysfs_usb_devices.h"
#include "../platform/windows/message_box.h"

#include <memory>
#include <utility>

void PrepareLoaderOnRealUsb(std::function<void(const std::string& text)> onMessage) {
    UseLoaderResources();
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>("/sys"));
    SetMessageBoxHandler([onMessage = std::move(onMessage)](const std::wstring& text) {
        onMessage(NarrowForLocale(text));
        return IDOK;
    });
}

std::string PortTextOf(CQVXBootloaderDlg& dialog) {
    std::string port = NarrowForLocale(dialog.GetDlgItem(IDC_PORT_TEXT)->GetWindowText());
    // Each search resumes at the backslash just written, and the replacement holds no line feed,
    // so the loop ends.
    for (std::size_t at = port.find('\n'); at != std::string::npos; at = port.find('\n', at)) {
        port.replace(at, 1, "\\n");
    }
    return port;
}

const char* ScanButtonStateOf(CQVXBootloaderDlg& dialog) {
    return dialog.GetDlgItem(IDC_SCAN)->IsWindowVisible() ? "shown" : "hidden";
}
