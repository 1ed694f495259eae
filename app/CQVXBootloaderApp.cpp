/*
 * Prepares the controls, shows the main dialog modally and ends the program when it closes.
 */
#include "CQVXBootloaderApp.h"

#include "CQVXBootloaderDlg.h"

CQVXBootloaderApp::CQVXBootloaderApp() {
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

CQVXBootloaderApp::~CQVXBootloaderApp() = default;

BEGIN_MESSAGE_MAP(CQVXBootloaderApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

BOOL CQVXBootloaderApp::InitInstance() {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);

    CWinApp::InitInstance();
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
    SetRegistryKey(L"Velkar Corporation-Bootloader");

    auto* dialog = new CQVXBootloaderDlg();
    m_pMainWnd = dialog;
    dialog->DoModal();

    ControlBarCleanUp();
    // Cleared before the delete so that the framework keeps no pointer to a destroyed window.
    m_pMainWnd = nullptr;
    delete dialog;
    // FALSE keeps the framework from starting a message loop after the dialog.
    return FALSE;
}
