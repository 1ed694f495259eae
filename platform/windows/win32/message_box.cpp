#include "../message_box_display.h"

#include "../afxwin.h"

namespace {

// The program's name, as the framework titles its message boxes.
std::wstring ProgramName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    return name.substr(0, name.find_last_of(L'.'));
}

} // namespace

int ShowMessageBox(const std::wstring& message, UINT type) {
    // Owned by the window only on the window's own thread: a box from a worker thread
    // must not stop the window's thread, which goes on drawing the progress.
    HWND owner = nullptr;
    if (CWnd* main = AfxGetMainWnd();
        main != nullptr && main->m_hWnd != nullptr &&
        GetWindowThreadProcessId(main->m_hWnd, nullptr) == GetCurrentThreadId()) {
        owner = main->m_hWnd;
    }
    const UINT flags = owner != nullptr ? type : type | MB_SETFOREGROUND | MB_TOPMOST;
    return MessageBoxW(owner, message.c_str(), ProgramName().c_str(), flags);
}
