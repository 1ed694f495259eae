// Shows the main window from its template in its four views (at start, a file chosen,
// programming, finished), then with a file dialog cancelled, with a controller listed on
// COM5, and reports each view: a line "view NAME DPI", then for each control a line
// "control ID X Y WIDTH HEIGHT VISIBLE ENABLED TEXT", in client pixels, and a line
// "text ID FITS" (1 when its text is drawn whole). After each report it is held still,
// with the window drawn, until the file RELEASE.N is made (N counting the reports from 1),
// so that a picture can be taken from outside however long X takes to show it.
// Usage: window-views SAMPLE_FILE RELEASE
#include "../../app/CQVXBootloaderDlg.h"
#include "../../app/Resources.h"
#include "../../app/resource.h"
#include "../../platform/services/stall_clock.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/file_dialog.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/win32/dpi_layout.h"
#include "../../platform/windows/window_wait.h"
#include "FakeUsbDevices.h"
#include "TextFit.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

CQVXBootloaderDlg* dialog = nullptr;
std::string releasePath;
int reports = 0;
// The milliseconds the views have been held for their pictures, which the stall clock
// leaves out: the programming view is held inside the window's watch of the transfer, and
// a long hold would otherwise be taken for a transfer that stalled.
ULONGLONG heldMs = 0;

std::time_t StallClockWithoutHolds() {
    return static_cast<std::time_t>((GetTickCount64() - heldMs) / 1000);
}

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
    // Two minutes at most: a picture not taken by then has failed the script's check.
    const std::string release = releasePath + "." + std::to_string(++reports);
    const ULONGLONG heldSince = GetTickCount64();
    while (!std::filesystem::exists(release) && GetTickCount64() - heldSince < 120000) {
        SleepKeepingWindowDrawn(*dialog, 20);
    }
    heldMs += GetTickCount64() - heldSince;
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
        std::fprintf(stderr, "usage: window-views SAMPLE_FILE RELEASE\n");
        return 2;
    }
    AfxPrepareProcess();
    UseLoaderResources();
    releasePath = argv[2];
    SetStallClockForTesting(StallClockWithoutHolds);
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
