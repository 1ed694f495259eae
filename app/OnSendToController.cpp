/*
 * Sends the chosen file and shows the transfer until it ends. The click handler starts a worker
 * thread and then stays in WatchTransfer on the window's thread, where the poll callback redraws
 * the counters and the wait callback keeps the window drawn. Progress and outcome come back
 * through loaderState's LinesSent, TotalRecords and LastOutcome. Whether the transfer ended or
 * stalled, the same closing steps reset the view.
 */
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../platform/windows/message_box.h"
#include "../platform/windows/window_wait.h"
#include "../programming/TransferMonitor.h"
#include "../programming/TransferWorker.h"
#include "../state/LoaderState.h"
#include "../state/Progress.h"
#include "CQVXBootloaderDlg.h"
#include "SendRule.h"
#include "StatusFontOwner.h"
#include "TransferHold.h"

void CQVXBootloaderDlg::OnSendToController() {
    // Made before the rule is checked. After an early return it is not given to the control, and
    // StatusFont deletes it at the next Attach or at exit.
    StatusFont.Attach(CreateFontW(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  FF_MODERN | FIXED_PITCH, L"Arial"));
    // A file that cannot be sent whole is refused here too.
    if (!SendRuleHolds()) {
        return;
    }
    // Set before the view changes and cleared when the handler returns, so drops and device
    // changes leave the view alone meanwhile.
    const TransferHold hold(m_TransferHoldsWindow);

    m_WarningText.ShowWindow(SW_SHOW);
    StatusFont.GiveTo(m_WarningText);
    m_StatusText.ShowWindow(SW_SHOW);
    m_ProgressBar.ShowWindow(SW_SHOW);
    m_StatusText.SetWindowText(L"Programming Controller");
    m_LineText.ShowWindow(SW_SHOW);
    m_ExitButton.EnableWindow(FALSE);

    StartedTransfer transfer =
        StartTransferWorker(loaderState.FirmwarePath, loaderState.ControllerPort);

    // Every 250 ms the line number and the percentage, until the worker has ended or
    // the count has not moved for 5 seconds.
    wchar_t text[MessageBufferLength] = {};
    TransferWatch watch;
    watch.onPoll = [&](std::uint32_t sent, bool moved) {
        if (!moved) {
            return;
        }
        swprintf_s(text, MessageBufferLength, L"Line #: %d", static_cast<int>(sent));
        m_LineText.SetWindowText(text);
        const ProgressView progress =
            ProgressOf(loaderState.LinesSent.load(), loaderState.TotalRecords.load());
        // The bar is full at 99; a position of 100 is clamped to it.
        m_ProgressBar.SendMessageW(PBM_SETRANGE, 0, MAKELPARAM(0, 99));
        m_ProgressBar.SendMessageW(PBM_SETPOS, static_cast<WPARAM>(progress.barPosition), 0);
        m_PercentText.ShowWindow(SW_SHOW);
        m_PercentText.SetWindowText(progress.percentText.c_str());
    };
    watch.wait = [this](unsigned milliseconds) { SleepKeepingWindowDrawn(*this, milliseconds); };
    const WatchResult watched = WatchTransfer(transfer.number, watch);

    if (watched.end == WatchEnd::Stalled) {
        // Given up already, so that nothing more goes out while the box is open.
        transfer.thread.detach();
        const std::wstring message = StallMessage(watched.linesSent, loaderState.FirmwarePath);
        OutputDebugStringW(message.c_str());
        AfxMessageBox(message.c_str(), MB_OK);
    }

    // The port is dropped however the transfer ended, and Scan is offered again.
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
    m_StatusText.SetWindowText(OutcomeText(loaderState.LastOutcome.load()).c_str());
    // Already detached after a stall, and detaching twice would throw. A std::thread still
    // joinable when destroyed would end the program.
    if (transfer.thread.joinable()) {
        transfer.thread.detach();
    }
}
