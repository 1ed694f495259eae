// A slot's own window, opened by choosing its tile: the slot's transfers from the log,
// newest first, and the name the operator gives the slot.
#pragma once

#include "../platform/windows/afxwin.h"

#include <string>

class CSlotDlg : public CDialogEx {
public:
    CSlotDlg(std::wstring slot, std::wstring name, std::wstring history, CWnd* parent = nullptr);

    CEdit m_Name;
    CEdit m_History;

    // The name as it was when OK was pressed.
    const std::wstring& Name() const { return name; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    std::wstring slot;
    std::wstring name;
    std::wstring history;
};
