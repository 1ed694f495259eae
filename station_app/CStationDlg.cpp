/*
 * Sets up the station's window and routes its events. OnInitDialog fills the header and starts the
 * station once a file is accepted; from then on timer ticks and WM_STATION_WAKE both lead to Step,
 * on the window's own thread.
 */
#include "CStationDlg.h"

#include "../platform/windows/message_box.h"
#include "../station_window/SlotNames.h"
#include "station_resource.h"

BEGIN_MESSAGE_MAP(CStationDlg, CDialogEx)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_STATION_WAKE, OnStationWake)
ON_BN_CLICKED(IDC_STATION_STOP, OnStop)
ON_BN_CLICKED(IDC_STATION_OPEN, OnOpenFile)
ON_BN_CLICKED(IDC_STATION_SOUNDS, OnSoundsClicked)
END_MESSAGE_MAP()

CStationDlg::CStationDlg(StationWindowSetup windowSetup, CWnd* parent)
    : CDialogEx(IDD_STATION, parent), setup(std::move(windowSetup)) {
    // Large enough to be read from a step away: the file's digest to check against the
    // work order, and the counters.
    leadFont.Attach(
        CreateFontW(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Courier New"));
    // The negative height asks for characters 22 units high rather than a line cell of 22.
    countersFont.Attach(
        CreateFontW(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial"));
}

CStationDlg::~CStationDlg() = default;

// There is no board until the first start; the static empty list gives the returned reference
// something that outlives the call.
const std::vector<Tile>& CStationDlg::Tiles() const {
    static const std::vector<Tile> none;
    return board ? board->Tiles() : none;
}

// Each id must belong to a control of the IDD_STATION template, and the members are usable only
// once this has run.
void CStationDlg::DoDataExchange(CDataExchange* dx) {
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_STATION_FILE, m_FileText);
    DDX_Control(dx, IDC_STATION_SHA_LEAD, m_ShaLead);
    DDX_Control(dx, IDC_STATION_SHA, m_Sha);
    DDX_Control(dx, IDC_STATION_LOG, m_LogText);
    DDX_Control(dx, IDC_STATION_COUNTERS, m_Counters);
    DDX_Control(dx, IDC_STATION_SOUNDS, m_SoundsCheck);
    DDX_Control(dx, IDC_STATION_OPEN, m_OpenButton);
    DDX_Control(dx, IDC_STATION_STOP, m_StopButton);
}

BOOL CStationDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    // WM_SETFONT does not hand the font over: the window keeps both fonts as members for the
    // controls to draw with.
    m_ShaLead.SendMessageW(WM_SETFONT, reinterpret_cast<WPARAM>(leadFont.GetSafeHandle()), TRUE);
    m_Counters.SendMessageW(WM_SETFONT, reinterpret_cast<WPARAM>(countersFont.GetSafeHandle()),
                            TRUE);
    // Only a stored "off" clears the box; a setting never written counts as "on".
    m_SoundsCheck.SetCheck(AfxGetApp()->GetProfileStringW(L"Station", L"Sounds", L"on") == L"off"
                               ? BST_UNCHECKED
                               : BST_CHECKED);
    // Set before a file is chosen and left running when none is, so Step is also reached while
    // there is no station.
    SetTimer(StepTimer, static_cast<UINT>(Station::StepInterval.count()));
    if (setup.options.file.empty()) {
        ShowHeader();
        ShowCounters();
        if (!ChooseFile()) {
            return TRUE; // stopped; Open File chooses one
        }
    } else {
        ReadFile(setup.options.file);
    }
    // An empty refusal marks a file that can be sent; one named on the command line may have been
    // refused just above.
    if (header.refusal.empty()) {
        StartStation();
    }
    return TRUE;
}

void CStationDlg::OnSize(UINT /*type*/, int /*width*/, int /*height*/) {
    // The tiles' places are those last painted, so a new size needs the whole client area
    // repainted, not just the strip uncovered.
    Invalidate();
}

void CStationDlg::OnTimer(UINT_PTR id) {
    if (id == StepTimer) {
        Step();
    }
}

LRESULT CStationDlg::OnStationWake(WPARAM, LPARAM) {
    Step();
    return 0;
}

void CStationDlg::OnSoundsClicked() {
    // The box has already changed its own mark when the click arrives, so GetCheck gives the new
    // state, saved at once.
    AfxGetApp()->WriteProfileStringW(L"Station", L"Sounds",
                                     m_SoundsCheck.GetCheck() == BST_CHECKED ? L"on" : L"off");
}

// Enter does nothing: the window has no default action to take by accident.
void CStationDlg::OnOK() {}
