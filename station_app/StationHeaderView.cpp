// The window's header: the file being sent, its digest, the log, and the counters.
#include "../platform/services/text.h"
#include "../platform/windows/file_dialog.h"
#include "../platform/windows/message_box.h"
#include "CStationDlg.h"

namespace {

// Sets a text only when it changes: the header is shown again at every step, and a
// control given its own text again is laid out and drawn again for nothing.
void ShowText(CWnd& control, const std::wstring& text) {
    if (control.GetWindowText() != text) {
        control.SetWindowText(text.c_str());
    }
}

std::wstring RecordsText(std::uint32_t records) {
    return std::to_wstring(records) + (records == 1 ? L" record" : L" records");
}

} // namespace

bool CStationDlg::ChooseFile() {
    CFileDialog fileDialog(TRUE, L"hex", nullptr,
                           OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE | OFN_DONTADDTORECENT,
                           L"Firmware Files (*.hex;*.bin)|*.hex;*.bin|Hex Files (*.hex)|*.hex|"
                           L"Bin Files (*.bin)|*.bin|All Files (*.*)|*.*||",
                           this);
    if (fileDialog.DoModal() != IDOK) {
        return false;
    }
    ReadFile(ArgumentBytes(fileDialog.GetPathName()));
    return header.refusal.empty();
}

// Reads the file as qvx-flash station does; one that cannot be sent whole is refused
// before anything starts, with the reason qvx-flash gives.
void CStationDlg::ReadFile(const std::string& file) {
    header = ReadStationHeader(file, ArgumentText(setup.options.logPath));
    ShowHeader();
    ShowCounters();
    if (!header.refusal.empty()) {
        AfxMessageBox((L"This file cannot be sent: nothing was started.\n\n" + header.refusal +
                       L"\n\nChoose another file with Open File.")
                          .c_str(),
                      MB_OK | MB_ICONSTOP);
    }
}

void CStationDlg::ShowHeader() {
    if (header.path.empty()) {
        ShowText(m_FileText, L"No file chosen: choose one with Open File.");
        ShowText(m_ShaLead, L"");
        ShowText(m_Sha, L"");
    } else if (!header.refusal.empty()) {
        ShowText(m_FileText, header.fileName + L": cannot be sent");
        ShowText(m_ShaLead, L"");
        ShowText(m_Sha, header.path);
    } else {
        std::wstring file =
            header.fileName + L"   " + header.processor + L"   " + RecordsText(header.records);
        if (station != nullptr && !station->FirmwareChange().empty()) {
            file += L"  -- " + FirmwareChangedNote();
        }
        ShowText(m_FileText, file);
        ShowText(m_ShaLead, WidenAnsi(header.sha256Lead));
        ShowText(m_Sha, WidenAnsi(header.sha256));
    }
    std::wstring log = header.logPath.empty() ? L"Log: none (start with --log PATH to keep one)"
                                              : L"Log: " + header.logPath;
    if (station != nullptr && !station->LogProblem().empty()) {
        log += L"  -- " + station->LogProblem() + L": no new transfer starts";
    }
    if (station != nullptr && !station->MetricsProblem().empty()) {
        log += L"  -- --metrics " + station->MetricsProblem() +
               L": the figures are not written; the station goes on and tries again";
    }
    ShowText(m_LogText, log);
    ShowText(*this,
             header.fileName.empty() ? L"Velkar Station" : header.fileName + L" - Velkar Station");
}

void CStationDlg::ShowCounters() {
    const StationCounters counters = CountTransfers(
        station != nullptr ? station->Transfers() : lastTransfers, setup.options.count);
    std::wstring text = L"Passed " + std::to_wstring(counters.passed) + L"   Failed " +
                        std::to_wstring(counters.failed) + L"   Yield " +
                        (counters.yield.empty() ? L"-" : counters.yield);
    if (counters.remaining) {
        text += L"\nRemaining " + std::to_wstring(*counters.remaining) + L" of " +
                std::to_wstring(setup.options.count);
    }
    ShowText(m_Counters, text);
}

// The file can be changed only while the station is stopped.
void CStationDlg::OnOpenFile() {
    if (station != nullptr) {
        return;
    }
    ChooseFile();
}
