// On Win32: the window's client area read back from its device context once it has
// painted itself anew, and a click as the system's BM_CLICK makes one.
#include "../platform/PaintWindow.h"

#include <windows.h>

Picture PaintedPicture(CWnd& window) {
    Picture picture;
    HWND handle = window.m_hWnd;
    if (handle == nullptr) {
        return picture;
    }
    // RDW_UPDATENOW has the window and its children paint before the call returns, so the copy
    // below needs no message loop to run first.
    RedrawWindow(handle, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT client;
    GetClientRect(handle, &client);
    picture.width = client.right;
    picture.height = client.bottom;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so pixel (x, y) lies at y * width + x and one
    // flat loop reads them all.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDc = GetDC(handle);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, picture.width, picture.height, windowDc, 0, 0, SRCCOPY);
    // GDI may batch its calls; the flush makes sure the copy has reached the bitmap's memory
    // before it is read directly.
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    picture.pixels.reserve(static_cast<std::size_t>(picture.width * picture.height));
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const DWORD pixel = pixels[i]; // 0x00RRGGBB
        // COLORREF keeps red in the low byte, so 0x00112233 is stored as 0x00332211.
        picture.pixels.push_back(RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8),
                                     static_cast<BYTE>(pixel)));
    }
    // The bitmap must leave the device context before it is deleted, and deleting it frees the
    // memory behind bits.
    SelectObject(memoryDc, previous);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(handle, windowDc);
    return picture;
}

void ClickControl(CWnd& control) {
    if (control.m_hWnd != nullptr) {
        // Sent rather than posted, so the click has been handled on return.
        SendMessageW(control.m_hWnd, BM_CLICK, 0, 0);
    }
}
