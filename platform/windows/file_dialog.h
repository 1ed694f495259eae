// The system's open-file dialog under the framework's name.
#pragma once

#include "win_types.h"

#include <functional>
#include <optional>
#include <string>

class CWnd;

#if !defined(_WIN32)
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
#endif

// What a file dialog was asked to show, as tests see it.
struct FileDialogRequest {
    bool openDialog;
    std::wstring defaultExtension;
    std::wstring initialFileName;
    DWORD flags;
    std::wstring filter;
    bool vistaStyle;
};

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension = nullptr,
                const wchar_t* fileName = nullptr, DWORD flags = 0, const wchar_t* filter = nullptr,
                CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    virtual ~CFileDialog() = default;

    virtual INT_PTR DoModal();
    std::wstring GetPathName() const;
    std::wstring GetFileName() const;

private:
    FileDialogRequest request;
    CWnd* parent;
    std::wstring chosenPath;
};

// While a chooser is set, no dialog is shown: it receives the request and returns the
// full path of the chosen file, or nothing for a cancel.
using FileDialogChooser = std::function<std::optional<std::wstring>(const FileDialogRequest&)>;
void SetFileDialogChooser(FileDialogChooser chooser);
