/*
 * Notes the messages that a small dialog's map routes to it, and sets up the fixture around that
 * dialog. The handlers append to the window's public lists, which a test reads after running
 * messages. SetUp installs the resource module with the dialog's template before it creates the
 * window, and TearDown undoes both in reverse.
 */
#include "MessageWindow.h"

BEGIN_MESSAGE_MAP(MessageWindow, CDialogEx)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_APP_WAKE, OnWake)
END_MESSAGE_MAP()

const ResourceModule& MessageWindowResources(const std::wstring& title) {
    // One module serves all calls, so references to it stay valid, but a later call changes the
    // title for earlier holders too.
    static ResourceModule module;
    module.dialogs[IDD_MESSAGE_WINDOW] = DialogTemplate{
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
        0,
        0,
        0,
        200,
        120,
        L"Station",
        L"MS Shell Dlg",
        8,
        FW_NORMAL,
        false,
        1,
        {{1001, ControlKind::Static, L"Ready", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 100, 10}}};
    // A copy, so the added border styles do not reach the plain window's template.
    DialogTemplate resizable = module.dialogs[IDD_MESSAGE_WINDOW];
    resizable.style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    module.dialogs[IDD_RESIZABLE_WINDOW] = resizable;
    module.strings[AFX_IDS_APP_TITLE] = title;
    return module;
}

void MessageWindow::OnTimer(UINT_PTR id) {
    ticks.push_back(id);
    if (onTick) {
        onTick(id);
    }
}

void MessageWindow::OnSize(UINT kind, int width, int height) {
    sizes.push_back({kind, width, height});
}

void MessageWindow::OnLButtonDown(UINT keys, CPoint point) {
    clicks.push_back({keys, point});
}

LRESULT MessageWindow::OnWake(WPARAM wParam, LPARAM lParam) {
    // The thread is noted where the handler runs, which may differ from the thread that posted.
    wakes.push_back({wParam, lParam, std::this_thread::get_id()});
    return 0;
}

void MessageWindowTest::SetUp() {
    previous = AfxGetResourceModule();
    AfxSetResourceModule(&MessageWindowResources(L"Prüfstand 张伟"));
    ASSERT_TRUE(window.CreateModeless());
}

void MessageWindowTest::TearDown() {
    window.DestroyWindow();
    AfxSetResourceModule(previous);
}
