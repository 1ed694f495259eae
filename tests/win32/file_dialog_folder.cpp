// Opens the loader's file dialog, the system's own, as "Open File" does; once it is up,
// prints "started-in FOLDER" (the folder it shows), then chooses FILE by its full name.
// Run twice, it shows where the system starts the dialog in a later run.
// Usage: file-dialog-folder FILE
#include "../../platform/services/text.h"
#include "../../platform/windows/file_dialog.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The visible dialog box of this process, or nullptr.
HWND OpenDialogBox() {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND candidate, LPARAM context) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(candidate, &process);
            wchar_t kind[16] = {};
            GetClassNameW(candidate, kind, 16);
            if (process == GetCurrentProcessId() && IsWindowVisible(candidate) &&
                std::wstring(kind) == L"#32770") {
                reinterpret_cast<Search*>(context)->found = candidate;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        std::fprintf(stderr, "usage: file-dialog-folder FILE\n");
        return 2;
    }
    const std::wstring file = argv[1];
    LocalFree(argv);
    std::atomic<bool> answered{false};
    std::thread person([&] {
        for (int i = 0; i < 300 && !answered; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            HWND box = OpenDialogBox();
            wchar_t folder[MAX_PATH] = {};
            if (box == nullptr || SendMessageW(box, CDM_GETFOLDERPATH, MAX_PATH,
                                               reinterpret_cast<LPARAM>(folder)) <= 0) {
                continue;
            }
            std::printf("started-in %s\n", Utf8Text(folder).c_str());
            std::fflush(stdout);
            SendMessageW(box, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(file.c_str()));
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            answered = true;
        }
    });
    CFileDialog dialog(TRUE, L"bin", L"*.bin",
                       OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE | OFN_NONETWORKBUTTON |
                           OFN_DONTADDTORECENT,
                       L"Bin Files (*.bin)|*.bin|Hex Files (*.hex)|*.hex|All Files (*.*)|*.*||");
    const INT_PTR result = dialog.DoModal();
    answered = true;
    person.join();
    if (result != IDOK) {
        std::printf("cancelled\n");
        return 1;
    }
    std::printf("chosen %s\n", Utf8Text(dialog.GetPathName()).c_str());
    return 0;
}
