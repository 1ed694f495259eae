/*
 * Adds to LoaderTest's hooks a simulated device list, a silent source of device events and a
 * scripted file dialog. SetUp installs them before a test calls OpenWindow, which must come before
 * Control or Click because both reach into the dialog. Device lists and file choices can be
 * changed at any point in between.
 */
#include "WindowTestFixture.h"

#include "../../platform/windows/linux/kernel_device_events.h"
#include "../../platform/windows/qt/window_handle.h"

#include <QAbstractButton>

#include <sys/socket.h>
#include <unistd.h>

void WindowTest::SetUp() {
    LoaderTest::SetUp();
    UseUsbDeviceSource(devices);
    // The window hears nothing of the devices that come and go on this machine: its
    // events come on a socket whose far side is closed at once.
    SetDeviceEventSourceForTesting([] {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
            return -1;
        }
        close(ends[1]);
        return ends[0];
    });
    SetFileDialogChooser([this](const FileDialogRequest& request) {
        fileDialogRequests.push_back(request);
        // A choice serves one dialog only. It is cleared once taken, so a further dialog without a
        // new NextFileChoice is cancelled.
        auto choice = nextChoice;
        nextChoice.reset();
        return choice;
    });
}

void WindowTest::TearDown() {
    // The window goes first, while the hooks and devices it may use are still in place.
    dialog.reset();
    SetFileDialogChooser(nullptr);
    UseUsbDeviceSource(nullptr);
    SetDeviceEventSourceForTesting(nullptr);
    LoaderTest::TearDown();
}

void WindowTest::OpenWindow() {
    dialog = std::make_unique<CQVXBootloaderDlg>();
    ASSERT_TRUE(dialog->CreateModeless());
}

CWnd& WindowTest::Control(int id) const {
    CWnd* control = dialog->GetDlgItem(id);
    if (control == nullptr) {
        // A reference cannot express a missing control, so a wrong id ends the test here with its
        // number.
        throw std::runtime_error("no control " + std::to_string(id));
    }
    return *control;
}

void WindowTest::Click(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(WidgetOf(Control(id)));
    ASSERT_NE(button, nullptr);
    button->click();
}

void WindowTest::WithController(const std::wstring& port) {
    devices->SetDevices({{L"QVX Bootloader", L"USB Serial Device (" + port + L")"}});
}

void WindowTest::WithoutController() {
    // The list is not empty: a device is present whose description does not match.
    devices->SetDevices({{L"Hub", std::nullopt}});
}

void WindowTest::NextFileChoice(std::optional<std::wstring> path) {
    nextChoice = std::move(path);
}
