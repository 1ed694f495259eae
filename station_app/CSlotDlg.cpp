/*
 * Shows one slot's history and lets its name be edited. The strings given to the constructor go
 * into the controls when the window opens, and only OK copies the name back, so after Cancel
 * Name() still gives the old one.
 */
#include "CSlotDlg.h"

#include "station_resource.h"

CSlotDlg::CSlotDlg(std::wstring slotKey, std::wstring slotName, std::wstring slotHistory,
                   CWnd* parent)
    : CDialogEx(IDD_SLOT, parent), slot(std::move(slotKey)), name(std::move(slotName)),
      history(std::move(slotHistory)) {}

void CSlotDlg::DoDataExchange(CDataExchange* dx) {
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_SLOT_NAME, m_Name);
    DDX_Control(dx, IDC_SLOT_HISTORY, m_History);
}

BOOL CSlotDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which binds m_Name and m_History; their texts can be set
    // only after it.
    CDialogEx::OnInitDialog();
    SetWindowText((L"Slot " + slot).c_str());
    m_Name.SetWindowText(name.c_str());
    m_History.SetWindowText(history.c_str());
    return TRUE;
}

void CSlotDlg::OnOK() {
    name = m_Name.GetWindowText();
    // A name is one line: what a line break would split is joined by a space.
    for (wchar_t& c : name) {
        if (c == L'\n' || c == L'\r') {
            c = L' ';
        }
    }
    CDialogEx::OnOK();
}
