// The main window.
#pragma once

#include "../platform/afxwin.h"

class CQVXBootloaderDlg : public CDialogEx {
public:
    explicit CQVXBootloaderDlg(CWnd* parent = nullptr);
    ~CQVXBootloaderDlg() override;

    HICON m_AppIcon;
    CStatic m_WarningText;
    CEdit m_FileNameEdit;
    CStatic m_ProcessorText;
    CStatic m_PortText;
    CButton m_ScanButton;
    CProgressCtrl m_ProgressBar;
    CStatic m_StatusText;
    CButton m_SendButton;
    CStatic m_LineText;
    CStatic m_PercentText;
    CButton m_ExitButton;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    HCURSOR OnQueryDragIcon();
    void OnExit();
    void OnSendToController();
    void OnOpenFile();
    // Scans the file that "Open File" has just chosen, and shows what it found.
    void ScanChosenFile();
    void OnAbout();
    void OnScanForController();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
