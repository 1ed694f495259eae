// Files dropped on a dialog's Qt window reach the dialog as WM_DROPFILES, as on Windows.
#include "../drop_files.h"

#include "../../services/text.h"
#include "dialog_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <vector>

struct DropObject {
    std::vector<std::wstring> files;
};

void DragAcceptFiles(HWND window, BOOL accept) {
    if (window != nullptr && window->widget != nullptr) {
        window->widget->setAcceptDrops(accept != FALSE);
    }
}

UINT DragQueryFileW(HDROP drop, UINT index, wchar_t* name, UINT size) {
    if (drop == nullptr) {
        return 0;
    }
    if (index == 0xFFFFFFFF) {
        return static_cast<UINT>(drop->files.size());
    }
    if (index >= drop->files.size()) {
        return 0;
    }
    const std::wstring& file = drop->files[index];
    if (name != nullptr && size > 0) {
        const std::size_t copied = std::min<std::size_t>(file.size(), size - 1);
        std::copy_n(file.begin(), copied, name);
        name[copied] = L'\0';
        return static_cast<UINT>(copied);
    }
    return static_cast<UINT>(file.size());
}

void DragFinish(HDROP drop) {
    delete drop;
}

namespace {

// Only files on this machine can be opened; a drop of anything else is not taken.
bool HoldsOnlyLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return false;
    }
    const QList<QUrl> urls = data->urls();
    return std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

void DialogWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (HoldsOnlyLocalFiles(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void DialogWindow::dropEvent(QDropEvent* event) {
    if (!HoldsOnlyLocalFiles(event->mimeData())) {
        return;
    }
    event->acceptProposedAction();
    auto* drop = new DropObject;
    for (const QUrl& url : event->mimeData()->urls()) {
        // The name's bytes as Qt encodes file names, kept exactly, as the file dialog
        // gives them.
        const QByteArray name = QFile::encodeName(QFileInfo(url.toLocalFile()).absoluteFilePath());
        drop->files.push_back(
            WidenAnsi(std::string_view(name.constData(), static_cast<std::size_t>(name.size()))));
    }
    // Only a dialog that handles WM_DROPFILES accepts drops; its handler releases the
    // drop with DragFinish, as on Windows.
    owner.SendMessageW(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}
