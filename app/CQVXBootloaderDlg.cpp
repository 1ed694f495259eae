/*
 * Runs the main window: it binds the controls, looks for a controller and keeps the buttons in
 * step with loaderState. Start-up and each later scan store the port in loaderState.ControllerPort
 * and then read ControllerFound to decide whether Scan is offered. Opening files, drops, device
 * changes and sending are further methods of the same class and work on the same controls and the
 * same loaderState.
 */
#include "CQVXBootloaderDlg.h"

#include "../discovery/FindController.h"
#include "../platform/windows/device_notification.h"
#include "../state/LoaderState.h"
#include "CAboutDlg.h"
#include "SendRule.h"
#include "resource.h"

#include <cstdlib>

CQVXBootloaderDlg::CQVXBootloaderDlg(CWnd* parent)
    : CDialogEx(IDD_QVX_BOOTLOADER_DIALOG, parent), m_AppIcon(LoadIconW(IDR_MAINFRAME)) {}

CQVXBootloaderDlg::~CQVXBootloaderDlg() = default;

void CQVXBootloaderDlg::DoDataExchange(CDataExchange* dx) {
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_WARNING_TEXT, m_WarningText);
    DDX_Control(dx, IDC_FILE_NAME, m_FileNameEdit);
    DDX_Control(dx, IDC_PROCESSOR_TEXT, m_ProcessorText);
    DDX_Control(dx, IDC_PORT_TEXT, m_PortText);
    DDX_Control(dx, IDC_SCAN, m_ScanButton);
    DDX_Control(dx, IDC_PROGRESS, m_ProgressBar);
    DDX_Control(dx, IDC_STATUS_TEXT, m_StatusText);
    DDX_Control(dx, IDC_SEND, m_SendButton);
    DDX_Control(dx, IDC_LINE_TEXT, m_LineText);
    DDX_Control(dx, IDC_PERCENT_TEXT, m_PercentText);
    DDX_Control(dx, IDC_EXIT, m_ExitButton);
}

BEGIN_MESSAGE_MAP(CQVXBootloaderDlg, CDialogEx)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_EXIT, OnExit)
ON_BN_CLICKED(IDC_SEND, OnSendToController)
ON_BN_CLICKED(IDC_OPEN_FILE, OnOpenFile)
ON_BN_CLICKED(IDC_ABOUT, OnAbout)
ON_BN_CLICKED(IDC_SCAN, OnScanForController)
ON_WM_DROPFILES()
ON_WM_DEVICECHANGE()
END_MESSAGE_MAP()

BOOL CQVXBootloaderDlg::OnInitDialog() {
    // The base call runs DoDataExchange, so the control members can be used only after it.
    CDialogEx::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        std::wstring aboutText;
        if (LoadStringW(IDS_ABOUTBOX, aboutText) && !aboutText.empty()) {
            systemMenu->AppendMenuW(MF_SEPARATOR);
            systemMenu->AppendMenuW(MF_STRING, IDM_ABOUTBOX, aboutText.c_str());
        }
    }

    SendMessageW(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_AppIcon));
    SendMessageW(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_AppIcon));

    m_PortNotification.Register(*this); // before the first look, so that nothing is missed
    loaderState.ControllerPort = FindController();
    m_ScanButton.ShowWindow(loaderState.ControllerFound ? SW_HIDE : SW_SHOW);
    m_PortText.SetWindowText(loaderState.ControllerPort.c_str());

    m_FileNameEdit.SetWindowText(L"(none)");
    m_FileNameEdit.EnableWindow(FALSE);
    AcceptArrivingFiles();
    return TRUE;
}

void CQVXBootloaderDlg::OnSysCommand(UINT id, LPARAM /*lParam*/) {
    // The system uses the low four bits of the id, so they are masked off: 0x0012 becomes 0x0010
    // and matches.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        OnAbout();
    } else {
        // Without this the system's own commands, such as Move and Close, would do nothing.
        Default();
    }
}

void CQVXBootloaderDlg::OnPaint() {
    if (!IsIconic()) {
        CDialogEx::OnPaint();
        return;
    }
    // CPaintDC validates the window; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    SendMessageW(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    // Half the space left over, rounded up: a client width of 37 and an icon of 32 give (37 - 32 +
    // 1) / 2 = 3.
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_AppIcon);
}

HCURSOR CQVXBootloaderDlg::OnQueryDragIcon() {
    return m_AppIcon;
}

HBRUSH CQVXBootloaderDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    if (control != nullptr && control->GetDlgCtrlID() == IDC_WARNING_TEXT) {
        dc->SetTextColor(RGB(255, 0, 0));
        // A stock brush, so nobody has to delete it; it paints no background behind the warning.
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return CDialogEx::OnCtlColor(dc, control, kind);
}

void CQVXBootloaderDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal();
}

void CQVXBootloaderDlg::OnExit() {
    // Ends the process from inside DoModal: InitInstance does not resume, though static objects
    // such as StatusFont are still destroyed.
    std::exit(0);
}

void CQVXBootloaderDlg::OnScanForController() {
    m_PortText.ShowWindow(SW_HIDE);
    // Takes away the outcome that the last transfer left in view.
    m_StatusText.ShowWindow(SW_HIDE);

    loaderState.ControllerPort = FindController();
    if (loaderState.ControllerFound) {
        m_ScanButton.ShowWindow(SW_HIDE);
        // A file that cannot be sent whole is never offered for sending.
        if (FirmwareReadyToSend()) {
            m_SendButton.EnableWindow(TRUE);
        }
    } else {
        m_ScanButton.ShowWindow(SW_SHOW);
        m_SendButton.EnableWindow(FALSE);
    }

    m_PortText.ShowWindow(SW_SHOW);
    m_PortText.SetWindowText(loaderState.ControllerPort.c_str());
}
