// The file dialog apart from the dialog itself, which is each side's own.
#include "file_dialog.h"

#include "../services/path_name.h"
#include "afxwin.h"
#include "hook.h"
#include "system_file_dialog.h"

namespace {
Hook<FileDialogChooser> chooser;
} // namespace

void SetFileDialogChooser(FileDialogChooser newChooser) {
    chooser.Set(std::move(newChooser));
}

// Splits a filter of alternating names and patterns into pairs; an empty name, or one with no bar
// after it, ends the list. For "Text|*.txt||" the first pair is "Text" and "*.txt", then `at` is
// 11, where the second closing bar makes an empty name and stops the loop.
std::vector<FileFilter> ParseFileFilter(const std::wstring& filter) {
    std::vector<FileFilter> pairs;
    std::size_t at = 0;
    while (at < filter.size()) {
        const std::size_t nameEnd = filter.find(L'|', at);
        if (nameEnd == std::wstring::npos || nameEnd == at) {
            break;
        }
        // A last pattern with no closing bar runs to the end of the text: the minimum turns npos
        // into the size, and `at` then lies past the end.
        const std::size_t patternEnd = std::min(filter.find(L'|', nameEnd + 1), filter.size());
        pairs.push_back({filter.substr(at, nameEnd - at),
                         filter.substr(nameEnd + 1, patternEnd - nameEnd - 1)});
        at = patternEnd + 1;
    }
    return pairs;
}

CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension,
                         const wchar_t* fileName, DWORD flags, const wchar_t* filter,
                         CWnd* parentWnd, DWORD /*size*/, BOOL vistaStyle)
    : request{openFileDialog != FALSE,
              defaultExtension != nullptr ? defaultExtension : L"",
              fileName != nullptr ? fileName : L"",
              flags,
              filter != nullptr ? filter : L"",
              vistaStyle != FALSE},
      parent(parentWnd) {}

INT_PTR CFileDialog::DoModal() {
    // Works on a copy, so a chooser replaced meanwhile stays valid for this call.
    const FileDialogChooser current = chooser.Get();
    const std::optional<std::wstring> chosen =
        current ? current(request)
                : ShowSystemFileDialog(request, parent != nullptr ? parent : AfxGetMainWnd());
    // A cancel leaves the path of an earlier success in place.
    if (!chosen) {
        return IDCANCEL;
    }
    chosenPath = *chosen;
    return IDOK;
}

std::wstring CFileDialog::GetPathName() const {
    return chosenPath;
}

std::wstring CFileDialog::GetFileName() const {
    return PathFindFileNameW(chosenPath.c_str());
}
