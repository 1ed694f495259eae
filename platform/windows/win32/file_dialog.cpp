/*
 * Shows the system's open or save dialog for a request and returns the chosen path, or nothing
 * when the user cancels or the call fails.
 */
#include "../system_file_dialog.h"

#include "../afxwin.h"

#include <vector>

namespace {

// The system's list of NUL-separated pairs, ended by an empty one.
std::wstring SystemFilter(const std::wstring& filter) {
    // A pair "Text" and "*.txt" becomes Text, NUL, *.txt, NUL, and one more NUL ends the list.
    std::wstring result;
    for (const FileFilter& pair : ParseFileFilter(filter)) {
        result += pair.name;
        result.push_back(L'\0');
        result += pair.pattern;
        result.push_back(L'\0');
    }
    result.push_back(L'\0');
    return result;
}

} // namespace

std::optional<std::wstring> ShowSystemFileDialog(const FileDialogRequest& request, CWnd* owner) {
    // Holds the initial name going in and the chosen path coming out. At most 32767 characters are
    // copied, so the zero fill always leaves a terminator.
    std::vector<wchar_t> path(32768, L'\0');
    request.initialFileName.copy(path.data(), path.size() - 1);
    const std::wstring filter = SystemFilter(request.filter);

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
    if (chosen == FALSE) {
        return std::nullopt;
    }
    return std::wstring(path.data());
}
