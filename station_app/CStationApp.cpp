/*
 * Takes the program from its arguments to its exit status. InitInstance does all the work before
 * it returns, showing either a message or the modal station window, and ExitInstance then hands
 * back the status it left.
 */
#include "CStationApp.h"

#include "../platform/windows/message_box.h"
#include "CStationDlg.h"
#include "StationCommandLine.h"

CStationApp::CStationApp(std::vector<std::string> commandLine, std::wstring transferProgram)
    : arguments(std::move(commandLine)), program(std::move(transferProgram)) {}

BEGIN_MESSAGE_MAP(CStationApp, CWinApp)
END_MESSAGE_MAP()

BOOL CStationApp::InitInstance() {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    CWinApp::InitInstance();
    // The slots' names and the sound's switch are kept under Velkar\Velkar Station.
    SetRegistryKey(L"Velkar");

    const StationCommandLine commandLine = ReadStationCommandLine(arguments);
    if (!commandLine.start) {
        AfxMessageBox(commandLine.message.c_str(),
                      commandLine.status == 0 ? MB_OK : MB_OK | MB_ICONSTOP);
        status = commandLine.status;
        // FALSE keeps the framework from entering its main message loop; ExitInstance still runs
        // and returns the status set above.
        return FALSE;
    }
    CStationDlg dialog(StationWindowSetup{commandLine.options, program});
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The dialog is a local, destroyed on return, so the pointer to it is cleared first.
    m_pMainWnd = nullptr;
    return FALSE;
}

int CStationApp::ExitInstance() {
    CWinApp::ExitInstance();
    return status;
}
