// Shows the main window from its template in its four views (at start, a file chosen,
// programming, finished), then with a file dialog cancelled, with a controller listed on
// COM5, and reports each view: a line "view NAME DPI", then for each control a line
// "control ID X Y WIDTH HEIGHT VISIBLE ENABLED TEXT", in client pixels, and a line
// "text ID FITS" (1 when its text is drawn whole). After each report it waits WAIT_MS
// with the window drawn, so that a picture can be taken from outside.
// Usage: window-views SAMPLE_FILE WAIT_MS
#include "../../app/CQVXBootloaderDlg.h"
#include "../../app/Resources.h"
#include "../../app/resource.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/file_dialog.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/win32/dpi_layout.h"
#include "../../platform/windows/window_wait.h"
#include "FakeUsbDevices.h"
#include "TextFit.h"

#include <cstdio>
#include <cstdlib>

namespace {

CQVXBootloaderDlg* dialog = nullptr;
unsigned waitMs = 0;

void Report(const char* view) {
    std::printf("view %s %u\n", view, WindowDpi(dialog->m_hWnd));
    for (HWND control = GetWindow(dialog->m_hWnd, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog->m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        wchar_t text[256] = {};
        GetWindowTextW(control, text, 256);
        std::printf("control %d %ld %ld %ld %ld %d %d %s\n", GetDlgCtrlID(control), rect.left,
                    rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0 ? 1 : 0,
                    IsWindowEnabled(control) ? 1 : 0, NarrowForLocale(text).c_str());
        std::printf("text %d %d\n", GetDlgCtrlID(control), TextFits(control) ? 1 : 0);
    }
    std::fflush(stdout);
    SleepKeepingWindowDrawn(*dialog, waitMs);
}

void Click(int id) {
    dialog->SendMessageW(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog->m_hWnd, id)));
}

void CALLBACK ReportProgramming(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    Report("programming");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window-views SAMPLE_FILE WAIT_MS\n");
        return 2;
    }
    AfxPrepareProcess();
    UseLoaderResources();
    waitMs = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    WriteFakeDevices({{L"QVX Bootloader", L"USB Serial Device (COM5)"}});
    const std::wstring sample = WidenAnsi(argv[1]);
    SetFileDialogChooser([&](const FileDialogRequest&) { return std::optional(sample); });
    SetMessageBoxHandler([](const std::wstring& text) {
        std::printf("message %s\n", NarrowForLocale(text).c_str());
        return IDOK;
    });

    CQVXBootloaderDlg window;
    dialog = &window;
    if (!window.CreateModeless()) {
        std::fprintf(stderr, "window-views: the window could not be created\n");
        RemoveFakeDevices();
        return 1;
    }
    Report("start");
    Click(IDC_OPEN_FILE);
    Report("file-chosen");
    SetTimer(nullptr, 0, 1500, ReportProgramming);
    Click(IDC_SEND);
    Report("finished");
    SetFileDialogChooser([](const FileDialogRequest&) { return std::optional<std::wstring>(); });
    Click(IDC_OPEN_FILE);
    Report("file-not-loaded");
    window.DestroyWindow();
    RemoveFakeDevices();
    return 0;
}
