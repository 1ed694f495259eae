/*
 * Asks for a file path, either through a chooser function set beforehand or through a Qt file
 * dialog. The constructor turns its arguments into a request, with null strings becoming empty;
 * DoModal hands that request to the chooser when one is set, and otherwise configures a
 * QFileDialog from it. An accepted path lands in chosenPath, which GetPathName and GetFileName
 * read, so they are meaningful only after DoModal has returned IDOK.
 */
#include "../file_dialog.h"

#include "../afxwin.h"
#include "../text.h"
#include "window_handle.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex chooserMutex;
FileDialogChooser chooser;

// "Name|*.ext|Name|*.ext||" to Qt's "Name (*.ext)" list; a display name that already
// holds its pattern in parentheses is used as it stands.
QStringList QtFilters(const std::wstring& filter) {
    // For "A|*.a|B (*.b)|*.b||" the split gives six parts; the pairs become "A (*.a)" and "B
    // (*.b)", and the empty name at index 4 ends the list. A last name without a pattern is
    // dropped.
    QStringList parts = QString::fromStdWString(filter).split(QLatin1Char('|'));
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            break;
        }
        QString name = parts[i];
        if (!name.contains(QLatin1Char('('))) {
            name += QStringLiteral(" (%1)").arg(parts[i + 1]);
        }
        result << name;
    }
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
        // The chooser is copied under the lock and called after it is released, so it may itself
        // call SetFileDialogChooser without deadlock.
        std::lock_guard lock(chooserMutex);
        current = chooser;
    }
    if (current) {
        std::optional<std::wstring> chosen = current(request);
        // No value means cancelled; chosenPath keeps what it held.
        if (!chosen) {
            return IDCANCEL;
        }
        chosenPath = *chosen;
        return IDOK;
    }
    CWnd* owner = parent != nullptr ? parent : AfxGetMainWnd();
    QFileDialog dialog(owner != nullptr ? WidgetOf(*owner) : nullptr);
    dialog.setAcceptMode(request.openDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if ((request.flags & OFN_FILEMUSTEXIST) != 0) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Qt's own dialog, never the desktop's: desktop dialogs add chosen files to the
    // recent-documents list.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDefaultSuffix(QString::fromStdWString(request.defaultExtension));
    const QStringList filters = QtFilters(request.filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.first());
    }
    // A name with wildcards, such as "*.bin", is a pattern rather than a file, so it is not
    // preselected.
    if (!request.initialFileName.empty() &&
        request.initialFileName.find_first_of(L"*?") == std::wstring::npos) {
        dialog.selectFile(QString::fromStdWString(request.initialFileName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return IDCANCEL;
    }
    // The name's bytes as Qt encodes file names, kept exactly (a name that is not text
    // in the locale still opens the file that was chosen).
    const QByteArray name =
        QFile::encodeName(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
    chosenPath =
        WidenAnsi(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    return IDOK;
}

std::wstring CFileDialog::GetPathName() const {
    return chosenPath;
}

std::wstring CFileDialog::GetFileName() const {
    // A path without a slash is returned whole; "/tmp/a.bin" gives "a.bin".
    const std::size_t slash = chosenPath.find_last_of(L'/');
    return slash == std::wstring::npos ? chosenPath : chosenPath.substr(slash + 1);
}
