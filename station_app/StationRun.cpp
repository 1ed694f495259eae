// The station behind the window: started with the file of the header, stepped on each
// tick and whenever a transfer ends, stopped on the operator's word.
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../platform/windows/message_box.h"
#include "../platform/windows/sound.h"
#include "../station_window/SlotNames.h"
#include "CStationDlg.h"

#include <chrono>

namespace {

std::vector<std::wstring> WideFixture(const std::vector<std::string>& ports) {
    std::vector<std::wstring> fixture;
    for (const std::string& port : ports) {
        fixture.push_back(WidenAnsi(port));
    }
    return fixture;
}

std::size_t RunningTransfers(const std::vector<TransferStatus>& transfers) {
    std::size_t running = 0;
    for (const TransferStatus& transfer : transfers) {
        running += transfer.state == TransferStatus::State::Programming ? 1 : 0;
    }
    return running;
}

} // namespace

bool CStationDlg::StartStation() {
    StationSetup stationSetup;
    if (const std::optional<StationOptionRefusal> refused =
            ReadFixture(setup.options, stationSetup)) {
        AfxMessageBox(ArgumentText(refused->text).c_str(), MB_OK | MB_ICONSTOP);
        return false;
    }
    ReadRunOptions(setup.options, stationSetup);
    stationSetup.program = setup.program;
    stationSetup.firmwarePath = header.firmware.scan.path;
    stationSetup.firmwareCopy = header.firmware.copy;
    stationSetup.totalRecords = header.records;
    stationSetup.sha256 = header.sha256;
    auto started = std::make_unique<Station>(stationSetup);
    if (std::string problem; !started->Start(problem)) {
        const bool log = started->RefusedFile() == Station::File::Log;
        AfxMessageBox((std::wstring(log ? L"--log " : L"--metrics ") +
                       ArgumentText(log ? setup.options.logPath : setup.options.metricsPath) +
                       L": cannot be written (" + WidenAnsi(problem) + L"). Nothing was started.")
                          .c_str(),
                      MB_OK | MB_ICONSTOP);
        return false;
    }
    station = std::move(started);
    board.emplace(WideFixture(stationSetup.fixture),
                  ReadSlotNames(AfxGetApp()->GetProfileStringW(L"Station", L"Slot names")),
                  stationSetup.rebootWindow);
    lastTransfers.clear();
    Invalidate(FALSE); // the new board's tiles, whether or not its first step changes them
    // A transfer that ends wakes the window at once; the window's thread steps.
    station->SetWakeHandler([this] { PostMessageW(WM_STATION_WAKE); });
    m_StopButton.SetWindowText(L"Stop");
    m_OpenButton.EnableWindow(FALSE);
    Step();
    return true;
}

void CStationDlg::Step() {
    if (station == nullptr || stepping) {
        return;
    }
    stepping = true;
    station->Step();
    for (std::string line : station->TakeUnwrittenRecords()) {
        // Not lost while the log cannot be written: kept where a line engineer finds it.
        OutputDebugStringW(WidenAnsi(line).c_str());
    }
    const std::vector<TransferStatus> transfers = station->Transfers();
    const std::vector<Tile> shown = board->Tiles();
    board->Update(transfers, station->Present(), std::chrono::steady_clock::now());
    PlaySounds(transfers);
    lastTransfers = transfers;
    ShowCounters();
    ShowHeader();
    // Painting the tiles is most of the window's work: a step that changed none of them
    // leaves them as they are.
    if (board->Tiles() != shown) {
        const RECT tiles = TileArea();
        InvalidateRect(&tiles, FALSE);
    }
    const bool finished = station->Finished();
    stepping = false;
    if (finished) {
        Finish();
    }
}

// The station has ended (its count reached, its fixture done, or stopped): its last
// outcomes stay on the tiles, and the file may be changed.
void CStationDlg::Finish() {
    station->SetWakeHandler(nullptr);
    station.reset();
    m_StopButton.SetWindowText(L"Start");
    m_OpenButton.EnableWindow(TRUE);
    ShowHeader();
    Invalidate(FALSE);
}

// A sound for each transfer that has just passed or failed, unless the operator turned
// them off.
void CStationDlg::PlaySounds(const std::vector<TransferStatus>& transfers) {
    if (m_SoundsCheck.GetCheck() != BST_CHECKED) {
        return;
    }
    bool passed = false;
    bool failed = false;
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const bool wasRunning = i >= lastTransfers.size() ||
                                lastTransfers[i].state == TransferStatus::State::Programming;
        if (!wasRunning) {
            continue;
        }
        passed = passed || transfers[i].state == TransferStatus::State::Complete;
        failed = failed || transfers[i].state == TransferStatus::State::Failed;
    }
    // A failure is the one not to miss: its sound wins when both come at once.
    if (failed) {
        PlaySystemSound(L"SystemHand");
    } else if (passed) {
        PlaySystemSound(L"SystemAsterisk");
    }
}

bool CStationDlg::ConfirmStop() {
    const std::size_t running = station != nullptr ? RunningTransfers(station->Transfers()) : 0;
    if (running == 0) {
        return true;
    }
    const std::wstring question =
        std::to_wstring(running) +
        (running == 1 ? L" transfer is running. Stop it?" : L" transfers are running. Stop them?") +
        L"\n\nA stopped transfer is logged as stopped; its controller must be programmed again.";
    return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Stops every transfer and waits until each has ended, been logged and let go of its
// port.
void CStationDlg::StopAndWait() {
    station->RequestStop();
    while (station != nullptr) {
        Step();
        if (station != nullptr) {
            station->WaitFor(Station::StepInterval);
        }
    }
}

void CStationDlg::OnStop() {
    if (station == nullptr) {
        if (header.refusal.empty() && !header.path.empty()) {
            StartStation();
        }
        return;
    }
    if (ConfirmStop() && station != nullptr) {
        StopAndWait();
    }
}

void CStationDlg::OnCancel() {
    if (station != nullptr) {
        if (!ConfirmStop() || station == nullptr) {
            return;
        }
        StopAndWait();
    }
    KillTimer(StepTimer);
    CDialogEx::OnCancel();
}
