// What a dialog is on both sides apart from its windows: its message map, its template
// and the main window that the first dialog becomes.
#include "main_window.h"

namespace {
CWnd* mainWindow = nullptr;
} // namespace

void NoteDialogCreated(CWnd* dialog) {
    if (mainWindow == nullptr) {
        mainWindow = dialog;
    }
}

void NoteDialogDestroyed(CWnd* dialog) {
    if (mainWindow == dialog) {
        mainWindow = nullptr;
    }
}

CWnd* AfxGetMainWnd() {
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
        return app->m_pMainWnd;
    }
    return mainWindow;
}

const MessageMap* CDialogEx::GetThisMessageMap() {
    static const MessageMap map{CWnd::GetThisMessageMap(), {}};
    return &map;
}

const MessageMap* CDialogEx::GetMessageMap() const {
    return GetThisMessageMap();
}

CDialogEx::CDialogEx(UINT id, CWnd* parentWnd) : templateId(id), parent(parentWnd) {}

CDialogEx::~CDialogEx() {
    DestroyWindow();
}

BOOL CDialogEx::UpdateData(BOOL /*saveAndValidate*/) {
    CDataExchange dx(this);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialogEx::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialogEx::DoDataExchange(CDataExchange* /*dx*/) {}

void CDialogEx::OnOK() {
    EndDialog(IDOK);
}

void CDialogEx::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialogEx::CreateModeless() {
    if (!Build()) {
        DestroyWindow();
        return FALSE;
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}
