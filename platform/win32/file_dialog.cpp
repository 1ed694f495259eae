/*
 * Answers a file dialog through an installed chooser function, or through the system's open and
 * save dialogs when there is none. The constructor only gathers the request, with null texts made
 * empty. DoModal then runs the dialog and stores the path that the two getters read; a cancel
 * leaves the stored path as it was.
 */
#include "../file_dialog.h"

#include "../afxwin.h"

#include <mutex>
#include <vector>

namespace {

std::mutex chooserMutex;
FileDialogChooser chooser;

// "Name|*.ext|Name|*.ext||" to the system's list of NUL-separated pairs.
std::wstring SystemFilter(const std::wstring& filter) {
    std::wstring result = filter;
    for (wchar_t& c : result) {
        if (c == L'|') {
            c = L'\0';
        }
    }
    // The list ends at an empty string. "Text|*.txt" without closing bars still gets its two NULs:
    // this one and the string's own terminator.
    result.push_back(L'\0');
    return result;
}

} // namespace

void SetFileDialogChooser(FileDialogChooser newChooser) {
    std::lock_guard lock(chooserMutex);
    chooser = std::move(newChooser);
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
    FileDialogChooser current;
    {
        std::lock_guard lock(chooserMutex);
        current = chooser;
    }
    if (current) {
        std::optional<std::wstring> chosen = current(request);
        if (!chosen) {
            return IDCANCEL;
        }
        chosenPath = *chosen;
        return IDOK;
    }
    // The dialog reads the initial name from this buffer and writes the chosen path back into it.
    // A name is cut at 32767 characters, so the zero fill leaves a terminator.
    std::vector<wchar_t> path(32768, L'\0');
    request.initialFileName.copy(path.data(), path.size() - 1);
    // Has to outlive the dialog call, since lpstrFilter points into it.
    const std::wstring filter = SystemFilter(request.filter);
    CWnd* owner = parent != nullptr ? parent : AfxGetMainWnd();

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner != nullptr ? owner->m_hWnd : nullptr;
    dialog.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt =
        request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
    dialog.Flags = request.flags | OFN_EXPLORER | OFN_PATHMUSTEXIST;
    const BOOL chosen = request.openDialog ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
    // FALSE covers both a cancel and a dialog that failed; the caller sees IDCANCEL for either.
    if (chosen == FALSE) {
        return IDCANCEL;
    }
    chosenPath = path.data();
    return IDOK;
}

std::wstring CFileDialog::GetPathName() const {
    return chosenPath;
}

std::wstring CFileDialog::GetFileName() const {
    const std::size_t slash = chosenPath.find_last_of(L"\\/");
    return slash == std::wstring::npos ? chosenPath : chosenPath.substr(slash + 1);
}
