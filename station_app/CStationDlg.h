// The production line's window: the file being sent across the top, then a tile per
// slot that says from a step away whether the unit there passed or failed. Once started
// it needs neither keyboard nor mouse: plugging in is the only action.
#pragma once

#include "../platform/windows/afxwin.h"
#include "../station/Station.h"
#include "../station/StationOptions.h"
#include "../station_window/SlotBoard.h"
#include "../station_window/StationHeader.h"
#include "TilePainter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the window starts with: the options of its command line (FILE may be empty: it
// then asks for one), and the program each transfer runs.
struct StationWindowSetup {
    StationOptions options;
    std::wstring program;
};

// Posted from the station's transfers' threads when one ends, so that the window steps
// the station at once rather than at its next tick.
constexpr UINT WM_STATION_WAKE = WM_APP + 1;

class CStationDlg : public CDialogEx {
public:
    explicit CStationDlg(StationWindowSetup setup, CWnd* parent = nullptr);
    ~CStationDlg() override;

    CStatic m_FileText;
    CStatic m_ShaLead;
    CEdit m_Sha;
    CStatic m_LogText;
    CStatic m_Counters;
    CButton m_SoundsCheck;
    CButton m_OpenButton;
    CButton m_StopButton;

    // What the window shows, for its tests.
    bool Running() const { return station != nullptr; }
    const std::vector<Tile>& Tiles() const;
    // The tiles' places in the client area, as last painted.
    const std::vector<RECT>& TileRects() const { return tileRects; }
    const StationHeader& Header() const { return header; }

    void OnPaint();
    void OnSize(UINT type, int width, int height);
    void OnTimer(UINT_PTR id);
    LRESULT OnStationWake(WPARAM, LPARAM);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnStop();
    void OnOpenFile();
    void OnSoundsClicked();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Closing while transfers run asks first (StationRun.cpp).
    void OnCancel() override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()

private:
    // StationHeaderView.cpp
    bool ChooseFile();
    void ReadFile(const std::string& file);
    void ShowHeader();
    void ShowCounters();
    // StationRun.cpp
    bool StartStation();
    void Step();
    void Finish();
    void PlaySounds(const std::vector<TransferStatus>& transfers);
    bool ConfirmStop();
    void StopAndWait();
    // StationTiles.cpp
    RECT TileArea() const;
    void PaintTiles(CDC& dc, const RECT& area);
    void ShowSlot(const Tile& tile);
    void SaveSlotNames();

    // Steps the station at least every Station::StepInterval.
    static constexpr UINT_PTR StepTimer = 1;

    StationWindowSetup setup;
    StationHeader header;
    std::unique_ptr<Station> station;
    std::optional<SlotBoard> board; // from the first start on
    std::vector<TransferStatus> lastTransfers;
    std::vector<RECT> tileRects;
    TileFonts fonts;
    CFont leadFont;
    CFont countersFont;
    bool stepping = false;
};
