// The tiles: painted below the header, chosen by a click to see a slot's history.
#include "../station_window/SlotHistory.h"
#include "../station_window/SlotNames.h"
#include "../station_window/TileGrid.h"
#include "CSlotDlg.h"
#include "CStationDlg.h"
#include "station_resource.h"

#include <algorithm>

namespace {

constexpr COLORREF Background = RGB(0xF4, 0xF4, 0xF4);

} // namespace

// Below the lowest control of the header.
RECT CStationDlg::TileArea() const {
    RECT client;
    GetClientRect(&client);
    int top = 0;
    const std::initializer_list<const CWnd*> header{&m_LogText, &m_StopButton, &m_Counters,
                                                    &m_ShaLead};
    for (const CWnd* control : header) {
        RECT place;
        control->GetWindowRect(&place);
        ScreenToClient(&place);
        top = std::max(top, static_cast<int>(place.bottom));
    }
    client.top = std::min(top + 4, static_cast<int>(client.bottom));
    return client;
}

void CStationDlg::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, Background);
    PaintTiles(dc, TileArea());
}

void CStationDlg::PaintTiles(CDC& dc, const RECT& area) {
    const std::vector<Tile>& tiles = Tiles();
    // The gap between tiles grows with the screen's DPI, as the text does.
    const int gap = std::max(4, dc.GetDeviceCaps(LOGPIXELSY) / 12);
    const std::vector<TileRect> places =
        LayOutTiles(tiles.size(), TileRect{area.left, area.top, area.right, area.bottom}, gap);
    tileRects.clear();
    for (const TileRect& place : places) {
        tileRects.push_back(RECT{place.left, place.top, place.right, place.bottom});
    }
    if (tiles.empty()) {
        PaintNoSlots(dc, area, fonts, station != nullptr);
        return;
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        PaintTile(dc, tiles[i], tileRects[i], fonts);
    }
}

void CStationDlg::OnLButtonDown(UINT /*flags*/, CPoint point) {
    const std::vector<Tile>& tiles = Tiles();
    for (std::size_t i = 0; i < tileRects.size() && i < tiles.size(); ++i) {
        const RECT& r = tileRects[i];
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            ShowSlot(tiles[i]);
            return;
        }
    }
}

void CStationDlg::ShowSlot(const Tile& tile) {
    const std::wstring history =
        header.logPath.empty()
            ? L"No log is kept (start with --log PATH to keep one), so no history is shown.\n"
            : SlotHistoryText(ReadSlotHistory(header.logPath, tile.slot));
    const std::wstring slot = tile.slot;
    const std::wstring shownName = tile.name == tile.slot ? L"" : tile.name;
    CSlotDlg dialog(slot, shownName, history, this);
    if (dialog.DoModal() != IDOK || dialog.Name() == shownName || !board) {
        return;
    }
    board->SetName(slot, dialog.Name());
    SaveSlotNames();
    Invalidate(FALSE);
}

// Each slot's name is kept in the user's settings, so that it is there on the next start.
// The board holds every name read at start, those of slots not seen in this run too.
void CStationDlg::SaveSlotNames() {
    AfxGetApp()->WriteProfileStringW(L"Station", L"Slot names",
                                     SlotNamesText(board->Names()).c_str());
}
