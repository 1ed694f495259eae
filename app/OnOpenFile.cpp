#include "../firmware/FirmwareFileRefusal.h"
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/debug_output.h"
#include "../platform/file_dialog.h"
#include "../platform/message_box.h"
#include "../platform/text.h"
#include "CQVXBootloaderDlg.h"
#include "LoaderState.h"
#include "SendRule.h"

#include <cstring>

namespace {

constexpr std::size_t MessageBufferLength = 255;

void Report(const wchar_t* message) {
    OutputDebugStringW(message);
    AfxMessageBox(message, MB_OK);
}

// Tells the user why the chosen file cannot be sent whole.
void ReportUnsendableFile(const ScanReport& report) {
    wchar_t message[MessageBufferLength] = {};
    if (report.readError != 0) {
        swprintf_s(message, MessageBufferLength,
                   L"The file could not be read (%s).\n"
                   L"The file cannot be sent whole. Choose another file.",
                   WidenAnsi(std::strerror(report.readError)).c_str());
    } else if (report.tooLongLine != 0) {
        swprintf_s(message, MessageBufferLength,
                   L"Line %u of this file is longer than 99 characters.\n"
                   L"The file cannot be sent whole. Choose another file.",
                   static_cast<unsigned>(report.tooLongLine));
    } else {
        swprintf_s(message, MessageBufferLength,
                   L"This file holds more than 4294967295 records.\n"
                   L"The file cannot be sent whole. Choose another file.");
    }
    Report(message);
}

// As the terminal tool says it, naming the file.
void ReportNotAFile(const std::wstring& path, const std::wstring& what) {
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength, L"%s", FirmwareFileRefusal(path, what).c_str());
    Report(message);
}

// The window has no place for it: the reason goes to the debugger output.
void TraceBlockCopyFailure(const std::wstring& failure) {
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength, L"Block copy not written: %s\n", failure.c_str());
    OutputDebugStringW(message);
}

} // namespace

void CQVXBootloaderDlg::OnOpenFile() {
    CFileDialog fileDialog(
        TRUE, L"bin", L"*.bin",
        OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE | OFN_NONETWORKBUTTON | OFN_DONTADDTORECENT,
        L"Bin Files (*.bin)|*.bin|Hex Files (*.hex)|*.hex|All Files (*.*)|*.*||");

    m_WarningText.ShowWindow(SW_HIDE);
    m_FileNameEdit.SetWindowText(L"(none)");

    const INT_PTR result = fileDialog.DoModal();
    m_FileNameEdit.EnableWindow(TRUE);

    if (result == IDOK) {
        loaderState.FirmwarePath = fileDialog.GetPathName();
        m_FileNameEdit.SetWindowText(loaderState.FirmwarePath.c_str());
        const std::wstring caption = L"QVX Loader - " + fileDialog.GetFileName();
        SetWindowText(caption.c_str());
        m_WarningText.SetWindowText(L"DO NOT UNPLUG POWER OR USB CABLE UNTIL FINISHED!!");

        // A pipe or a device would hold the window until someone writes to it: what is
        // not a regular file is refused before anything reads it.
        const std::wstring notAFile = NotAFileReason(loaderState.FirmwarePath);
        if (!notAFile.empty()) {
            loaderState.FileCannotBeSentWhole = true;
            m_ProcessorText.ShowWindow(SW_HIDE);
            m_SendButton.EnableWindow(FALSE);
            ReportNotAFile(loaderState.FirmwarePath, notAFile);
        } else {
            ScanChosenFile();
        }
    } else {
        loaderState.StatusFont.Attach(CreateFontW(
            22, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_MODERN | FIXED_PITCH, L"Arial"));
        m_WarningText.SetWindowText(L"File Not Loaded!!");
        m_WarningText.ShowWindow(SW_SHOW);
        loaderState.StatusFont.GiveTo(m_WarningText);
        m_ProcessorText.ShowWindow(SW_HIDE);
        m_FileNameEdit.SetWindowText(L"(none)");
        m_SendButton.EnableWindow(FALSE);
        m_LineText.ShowWindow(SW_HIDE);
    }

    m_FileNameEdit.EnableWindow(FALSE);
    ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOWNORMAL);
}

void CQVXBootloaderDlg::ScanChosenFile() {
    const bool copyWanted = IsLineFile(loaderState.FirmwarePath);
    const std::wstring copyPath = copyWanted ? BlockCopyPath(loaderState.FirmwarePath) : L"";

    m_ProcessorText.ShowWindow(SW_SHOW);
    ScanReport report;
    const std::wstring processor = ScanFirmwareFile(copyPath, copyWanted, &report);
    m_ProcessorText.SetWindowText(processor.c_str());
    if (!report.blockCopyFailure.empty()) {
        TraceBlockCopyFailure(report.blockCopyFailure);
    }

    if (loaderState.FileCannotBeSentWhole) {
        m_SendButton.EnableWindow(FALSE);
        ReportUnsendableFile(report);
    } else if (SendRuleHolds()) {
        m_SendButton.EnableWindow(TRUE);
    }
}
