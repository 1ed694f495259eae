// Which of the framework's objects stands for which system window, and what the layer
// passes along with WM_CTLCOLOR.
#pragma once

#include "../afxwin.h"

// The object bound to `window`, or nullptr.
CWnd* BoundWnd(HWND window);
void Bind(HWND window, CWnd* object);
void Unbind(HWND window, const CWnd* object);

// The device context of a WM_CTLCOLOR* message.
struct ControlColorDC : CDC {
    explicit ControlColorDC(HDC handle, CWnd* owner) : hdc(handle) { window = owner; }
    HDC hdc;
};

// The system's default handling of a message for a window that the layer routes: for a
// dialog, the dialog manager's own.
LRESULT SystemDefault(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam);
// True while the system's default handling of exactly this message is running, so that
// the dialog procedure leaves it to the dialog manager.
bool InSystemDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
