/*
 * Waits until a deadline while pumping the calling thread's messages, so painting and timers go
 * on. Each wake drains the queue, drops input for the window's root and its children, and
 * dispatches the rest. A quit message ends the wait early.
 */
#include "../window_wait.h"

#include "../afxwin.h"

namespace {

// Alt+F4 and a click on the title bar's close button count as input too, so dropping them stops
// the close request they would become.
bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) ||
           message == WM_CONTEXTMENU;
}

} // namespace

void SleepKeepingWindowDrawn(CWnd& window, unsigned milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    HWND root = window.m_hWnd != nullptr ? GetAncestor(window.m_hWnd, GA_ROOT) : nullptr;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                  QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Clicks, keys and close requests meant for the window are dropped; everything
            // else (painting, timers, other windows such as message boxes) goes on.
            const bool forWindow = root != nullptr && message.hwnd != nullptr &&
                                   GetAncestor(message.hwnd, GA_ROOT) == root;
            if (forWindow && IsInput(message.message)) {
                continue;
            }
            // Put back for the caller's own message loop, since PeekMessageW has removed it.
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}
