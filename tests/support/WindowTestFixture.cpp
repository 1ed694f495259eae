#include "WindowTestFixture.h"

#include "../../platform/debug_output.h"
#include "../../platform/message_box.h"
#include "../../platform/qt/window_handle.h"

#include <QAbstractButton>

void ResetLoaderState() {
    loaderState.FirmwarePath.clear();
    loaderState.ControllerPort.clear();
    loaderState.ControllerFound = false;
    loaderState.TransferActive = false;
    loaderState.LinesSent = 0;
    loaderState.TotalRecords = 0;
    loaderState.UnsendableLine = 0;
    loaderState.LastOutcome = TransferOutcome::None;
}

void WindowTest::SetUp() {
    ResetLoaderState();
    UseUsbDeviceSource(devices);
    SetMessageBoxHandler([this](const std::wstring& text) {
        std::lock_guard lock(mutex);
        boxes.push_back(text);
        return IDOK;
    });
    SetDebugOutputHook([this](const std::wstring& line) {
        std::lock_guard lock(mutex);
        debugLines.push_back(line);
    });
    SetFileDialogChooser([this](const FileDialogRequest& request) {
        fileDialogRequests.push_back(request);
        auto choice = nextChoice;
        nextChoice.reset();
        return choice;
    });
}

void WindowTest::TearDown() {
    dialog.reset();
    SetMessageBoxHandler(nullptr);
    SetDebugOutputHook(nullptr);
    SetFileDialogChooser(nullptr);
    UseUsbDeviceSource(nullptr);
}

void WindowTest::OpenWindow() {
    dialog = std::make_unique<CQVXBootloaderDlg>();
    ASSERT_TRUE(dialog->CreateModeless());
}

CWnd& WindowTest::Control(int id) const {
    CWnd* control = dialog->GetDlgItem(id);
    if (control == nullptr) {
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
    devices->SetDevices({{L"Hub", std::nullopt}});
}

void WindowTest::NextFileChoice(std::optional<std::wstring> path) {
    nextChoice = std::move(path);
}

std::vector<std::wstring> WindowTest::MessageBoxes() {
    std::lock_guard lock(mutex);
    return boxes;
}

std::vector<std::wstring> WindowTest::DebugLines() {
    std::lock_guard lock(mutex);
    return debugLines;
}
