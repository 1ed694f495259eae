#include "../platform/debug_output.h"
#include "../platform/message_box.h"
#include "../platform/stall_clock.h"
#include "../platform/text.h"
#include "../platform/window_wait.h"
#include "../programming/TransferWorker.h"
#include "CQVXBootloaderDlg.h"
#include "LoaderState.h"
#include "Progress.h"
#include "SendRule.h"

namespace {

constexpr std::size_t TextBufferLength = 255;
constexpr unsigned PollIntervalMilliseconds = 250;
constexpr double StallTimeoutSeconds = 5.0;
constexpr std::uint32_t SubstituteTotal = 1000;

} // namespace

void CQVXBootloaderDlg::OnSendToController() {
    loaderState.StatusFont.Attach(CreateFontW(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                              ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                              DEFAULT_QUALITY, FF_MODERN | FIXED_PITCH, L"Arial"));
    // A file that cannot be sent whole is refused here too.
    if (!SendRuleHolds()) {
        return;
    }

    m_WarningText.ShowWindow(SW_SHOW);
    loaderState.StatusFont.GiveTo(m_WarningText);
    m_StatusText.ShowWindow(SW_SHOW);
    m_ProgressBar.ShowWindow(SW_SHOW);
    m_StatusText.SetWindowText(L"Programming Controller");
    m_LineText.ShowWindow(SW_SHOW);
    m_ExitButton.EnableWindow(FALSE);

    StartedTransfer transfer =
        StartTransferWorker(loaderState.FirmwarePath, loaderState.ControllerPort);

    std::time_t lastProgress = StallClockSeconds();
    std::uint32_t lastSeen = 0;
    bool timedOut = false;
    wchar_t text[TextBufferLength] = {};

    while (loaderState.TransferActive.load()) {
        const std::uint32_t sent = loaderState.LinesSent.load();
        if (sent != lastSeen) {
            swprintf_s(text, TextBufferLength, L"Line #: %d", static_cast<int>(sent));
            m_LineText.SetWindowText(text);
            if (loaderState.TotalRecords.load() == 0) {
                loaderState.TotalRecords.store(SubstituteTotal);
            }
            const ProgressView progress =
                ProgressOf(loaderState.LinesSent.load(), loaderState.TotalRecords.load());
            m_ProgressBar.SendMessageW(PBM_SETRANGE, 0, MAKELPARAM(0, 99));
            m_ProgressBar.SendMessageW(PBM_SETPOS, static_cast<WPARAM>(progress.barPosition), 0);
            m_PercentText.ShowWindow(SW_SHOW);
            m_PercentText.SetWindowText(progress.percentText.c_str());
            lastProgress = StallClockSeconds();
            lastSeen = loaderState.LinesSent.load();
        } else {
            lastSeen = sent;
        }

        SleepKeepingWindowDrawn(*this, PollIntervalMilliseconds);

        if (std::difftime(StallClockSeconds(), lastProgress) >= StallTimeoutSeconds) {
            timedOut = true;
            break;
        }
    }

    if (timedOut) {
        transfer.thread.detach();
        // Stopped before the box is shown, so that nothing more goes out while it is open.
        const std::uint32_t linesSent = loaderState.LinesSent.load();
        GiveUpTransfer(transfer.number);
        swprintf_s(text, TextBufferLength,
                   L"Timeout while sending data from Line: %d\nof file: %s.",
                   static_cast<int>(linesSent), loaderState.FirmwarePath.c_str());
        OutputDebugStringW(text);
        AfxMessageBox(text, MB_OK);
    }

    loaderState.ControllerPort = L"none";
    m_PortText.SetWindowText(loaderState.ControllerPort.c_str());
    m_SendButton.EnableWindow(FALSE);
    m_ScanButton.ShowWindow(SW_SHOW);
    m_PercentText.ShowWindow(SW_HIDE);
    m_ProcessorText.ShowWindow(SW_HIDE);
    m_LineText.ShowWindow(SW_HIDE);
    m_WarningText.ShowWindow(SW_HIDE);
    m_ProgressBar.ShowWindow(SW_HIDE);
    m_ExitButton.EnableWindow(TRUE);
    // Only a transfer that ended as sent is reported as complete.
    m_StatusText.SetWindowText(loaderState.LastOutcome.load() == TransferOutcome::Sent
                                   ? L"Programming Complete: Controller should reboot."
                                   : L"Programming Failed: Scan for the controller and try again.");
    if (transfer.thread.joinable()) {
        transfer.thread.detach();
    }
}
