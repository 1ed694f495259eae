// What each side's file dialog is given: the request, its owner, and its filter as pairs.
#pragma once

#include "file_dialog.h"

#include <optional>
#include <string>
#include <vector>

// Shows the side's own dialog for `request`, owned by `owner` (may be null); the full
// path of the chosen file, or nothing for a cancel.
std::optional<std::wstring> ShowSystemFileDialog(const FileDialogRequest& request, CWnd* owner);

struct FileFilter {
    std::wstring name;    // "Bin Files (*.bin)"
    std::wstring pattern; // "*.bin"
};

// "Name|*.ext|Name|*.ext||" as its pairs, up to the first empty name.
std::vector<FileFilter> ParseFileFilter(const std::wstring& filter);
