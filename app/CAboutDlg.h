// The About box.
#pragma once

#include "../platform/windows/afxwin.h"

// OK and close are left to CDialogEx, which ends DoModal.
class CAboutDlg : public CDialogEx {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    DECLARE_MESSAGE_MAP()
};
