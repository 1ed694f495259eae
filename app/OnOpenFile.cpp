#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/debug_output.h"
#include "../platform/file_dialog.h"
#include "../platform/message_box.h"
#include "../platform/text.h"
#include "CQVXBootloaderDlg.h"
#include "LoaderState.h"
#include "SendRule.h"

namespace {

constexpr std::size_t MessageBufferLength = 255;

void ReportUnsendableFile(std::uint32_t line) {
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength,
               L"Line %u of this file is longer than 99 characters.\n"
               L"The file cannot be sent whole. Choose another file.",
               static_cast<unsigned>(line));
    OutputDebugStringW(message);
    AfxMessageBox(message, MB_OK);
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

        const bool copyWanted = IsLineFile(loaderState.FirmwarePath);
        const std::wstring copyPath = copyWanted ? BlockCopyPath(loaderState.FirmwarePath) : L"";

        m_ProcessorText.ShowWindow(SW_SHOW);
        const std::wstring processor = ScanFirmwareFile(copyPath, copyWanted);
        m_ProcessorText.SetWindowText(processor.c_str());

        if (loaderState.UnsendableLine != 0) {
            m_SendButton.EnableWindow(FALSE);
            ReportUnsendableFile(loaderState.UnsendableLine);
        } else if (SendRuleHolds()) {
            m_SendButton.EnableWindow(TRUE);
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
