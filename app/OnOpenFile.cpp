/*
 * Takes a firmware file from the choice to a verdict on whether it may be sent. OnOpenFile asks
 * for the name, OpenChosenFile stores it in loaderState and refuses what is not a regular file,
 * and ScanChosenFile scans the rest. The path has to be stored first, because ScanChosenFile and
 * the send rule read it from there. The verdict is loaderState.FileCannotBeSentWhole, which the
 * Send button follows, and a refusal is also put into words for ReportFailure.
 */
#include "../firmware/FirmwareFileRefusal.h"
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../platform/windows/file_dialog.h"
#include "../programming/ReportFailure.h"
#include "../state/LoaderState.h"
#include "CQVXBootloaderDlg.h"
#include "SendRule.h"
#include "StatusFontOwner.h"

#include <cstring>
#include <cwctype>

namespace {

// Tells the user why the chosen file cannot be sent whole.
void ReportUnsendableFile(const ScanReport& report) {
    wchar_t reason[MessageBufferLength] = {};
    // The first cause that applies is told: a read error, then damage, then a line that is too
    // long. The record limit is what remains when none of these is set, so a new cause needs its
    // own branch before the else.
    if (report.readError != 0) {
        swprintf_s(reason, MessageBufferLength, L"The file could not be read (%s)",
                   WidenAnsi(std::strerror(report.readError)).c_str());
    } else if (!report.damage.empty()) {
        // The terminal's words, as the first of a sentence.
        std::wstring damage = report.damage;
        damage[0] = static_cast<wchar_t>(std::towupper(damage[0]));
        swprintf_s(reason, MessageBufferLength, L"%s", damage.c_str());
    } else if (report.tooLongLine != 0) {
        swprintf_s(reason, MessageBufferLength,
                   L"Line %u of this file is longer than 99 characters",
                   static_cast<unsigned>(report.tooLongLine));
    } else {
        swprintf_s(reason, MessageBufferLength, L"This file holds more than 4294967295 records");
    }
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength, L"%s", UnsendableFileInWindow(reason).c_str());
    ReportFailure(message);
}

// As the terminal tool says it, naming the file.
void ReportNotAFile(const std::wstring& path, const std::wstring& what) {
    wchar_t message[MessageBufferLength] = {};
    // Passed as an argument, not as the format, so that a percent sign in a file name stays plain
    // text.
    swprintf_s(message, MessageBufferLength, L"%s", FirmwareFileRefusal(path, what).c_str());
    ReportFailure(message);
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
    // Enabled only while the name changes; it is disabled again below, so the user cannot type a
    // path.
    m_FileNameEdit.EnableWindow(TRUE);

    if (result == IDOK) {
        OpenChosenFile(fileDialog.GetPathName(), fileDialog.GetFileName());
    } else {
        // An italic font, 22 units high. Attach hands it to StatusFont, and only GiveTo below
        // makes the control use it.
        StatusFont.Attach(CreateFontW(22, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, ANSI_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      FF_MODERN | FIXED_PITCH, L"Arial"));
        m_WarningText.SetWindowText(L"File Not Loaded!!");
        m_WarningText.ShowWindow(SW_SHOW);
        StatusFont.GiveTo(m_WarningText);
        m_ProcessorText.ShowWindow(SW_HIDE);
        m_FileNameEdit.SetWindowText(L"(none)");
        // Cancelling disables Send even when an earlier file was ready.
        m_SendButton.EnableWindow(FALSE);
        m_LineText.ShowWindow(SW_HIDE);
    }

    m_FileNameEdit.EnableWindow(FALSE);
    ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOWNORMAL);
}

void CQVXBootloaderDlg::OpenChosenFile(const std::wstring& path, const std::wstring& fileName) {
    loaderState.FirmwarePath = path;
    m_FileNameEdit.SetWindowText(loaderState.FirmwarePath.c_str());
    const std::wstring caption = L"QVX Loader - " + fileName;
    SetWindowText(caption.c_str());
    // Both callers have hidden the warning, so only its text is set here; OnSendToController shows
    // it when a transfer starts.
    m_WarningText.SetWindowText(L"DO NOT UNPLUG POWER OR USB CABLE UNTIL FINISHED!!");

    // A pipe or a device would hold the window until someone writes to it: what is not a
    // regular file is refused before anything reads it.
    const std::wstring notAFile = NotAFileReason(loaderState.FirmwarePath);
    if (!notAFile.empty()) {
        // Keeps FirmwareReadyToSend false, so that a later controller scan does not enable Send
        // for this file.
        loaderState.FileCannotBeSentWhole = true;
        m_ProcessorText.ShowWindow(SW_HIDE);
        m_SendButton.EnableWindow(FALSE);
        ReportNotAFile(loaderState.FirmwarePath, notAFile);
    } else {
        ScanChosenFile();
    }
}

void CQVXBootloaderDlg::ScanChosenFile() {
    const bool copyWanted = IsLineFile(loaderState.FirmwarePath);
    const std::wstring copyPath = copyWanted ? BlockCopyPath(loaderState.FirmwarePath) : L"";

    m_ProcessorText.ShowWindow(SW_SHOW);
    ScanReport report;
    const std::wstring processor = ScanFirmwareFile(copyPath, copyWanted, &report);
    m_ProcessorText.SetWindowText(processor.c_str());
    // A failed copy is only traced and does not keep the file from being sent.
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
