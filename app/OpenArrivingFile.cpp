// Firmware files that arrive from outside the file dialog, dropped on the window. Each
// goes the way of a file chosen in the dialog.
#include "../firmware/FirmwareFileRefusal.h"
#include "../platform/services/path_name.h"
#include "../platform/services/text.h"
#include "../platform/windows/file_attributes.h"
#include "../programming/ReportFailure.h"
#include "../state/LoaderState.h"
#include "CQVXBootloaderDlg.h"

namespace {

void Report(const std::wstring& text) {
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength, L"%s", text.c_str());
    ReportFailure(message);
}

} // namespace

void CQVXBootloaderDlg::AcceptArrivingFiles() {
    DragAcceptFiles(m_hWnd, TRUE);
}

void CQVXBootloaderDlg::OnDropFiles(HDROP drop) {
    std::vector<std::wstring> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(name);
    }
    DragFinish(drop);
    OpenArrivingFiles(files);
}

// One file at a time, as the dialog chooses it: which of several was meant cannot be
// told, so none is taken. A transfer is never disturbed, from its start until its
// outcome has been shown (a failure's box included): its file and its view stay as
// they are.
void CQVXBootloaderDlg::OpenArrivingFiles(const std::vector<std::wstring>& files) {
    if (files.size() != 1) {
        wchar_t message[MessageBufferLength] = {};
        swprintf_s(message, MessageBufferLength,
                   L"%u files were given at once, and the loader opens one firmware file at "
                   L"a time. Give it only the file to send.",
                   static_cast<unsigned>(files.size()));
        Report(message);
        return;
    }
    const std::wstring path = FullPathName(files[0]);
    if (m_TransferHoldsWindow || loaderState.TransferActive.load()) {
        Report(path + L" was not opened: a transfer is running. Wait until it has ended, "
                      L"then open the file again.");
        return;
    }
    // The dialog offers only files that exist; a name from outside may name none.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Report(FirmwareFileRefusal(path, L"cannot be found"));
        return;
    }
    m_WarningText.ShowWindow(SW_HIDE);
    OpenChosenFile(path, PathFindFileNameW(path.c_str()));
}
