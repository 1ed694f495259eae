// The main window.
#pragma once

#include "../platform/windows/afxwin.h"
#include "../platform/windows/drop_files.h"
#include "PortChangeNotification.h"

#include <string>
#include <vector>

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
    // Everything that follows the choice of a firmware file, wherever it was chosen: in
    // the file dialog or by a drop. `fileName` goes into the caption.
    void OpenChosenFile(const std::wstring& path, const std::wstring& fileName);
    // Scans the file that "Open File" has just chosen, and shows what it found.
    void ScanChosenFile();
    // Files from outside the file dialog, dropped on the window (OpenArrivingFile.cpp).
    void AcceptArrivingFiles();
    void OpenArrivingFiles(const std::vector<std::wstring>& files);
    void OnDropFiles(HDROP drop);
    void OnAbout();
    void OnScanForController();
    // A serial port arrived or went: the same as "Scan for Controller" (OnDeviceChange.cpp).
    BOOL OnDeviceChange(UINT eventType, DWORD_PTR data);

private:
    PortChangeNotification m_PortNotification;
    bool m_TransferHoldsWindow = false; // see TransferHold

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
