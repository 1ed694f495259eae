#include "../system_file_dialog.h"

#include "../../services/text.h"
#include "window_handle.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Qt's "Name (*.ext)" list; a display name that already holds its pattern in
// parentheses is used as it stands.
QStringList QtFilters(const std::wstring& filter) {
    QStringList result;
    for (const FileFilter& pair : ParseFileFilter(filter)) {
        QString name = QString::fromStdWString(pair.name);
        if (!name.contains(QLatin1Char('('))) {
            name += QStringLiteral(" (%1)").arg(QString::fromStdWString(pair.pattern));
        }
        result << name;
    }
    return result;
}

} // namespace

std::optional<std::wstring> ShowSystemFileDialog(const FileDialogRequest& request, CWnd* owner) {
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
    if (!request.initialFileName.empty() &&
        request.initialFileName.find_first_of(L"*?") == std::wstring::npos) {
        dialog.selectFile(QString::fromStdWString(request.initialFileName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // The name's bytes as Qt encodes file names, kept exactly (a name that is not text
    // in the locale still opens the file that was chosen).
    const QByteArray name =
        QFile::encodeName(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
    return WidenAnsi(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
}
