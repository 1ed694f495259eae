/*
 * Describes the program's two dialogs, its title and its icon as data. ArialDialog supplies what
 * both dialogs share, each template function adds its own style, size and controls, and
 * StationResources gathers them into one module. The ids tie this to the dialog classes: a control
 * dropped or renumbered here must change in their DoDataExchange too.
 */
#include "StationResources.h"

#include "station_resource.h"

namespace {

constexpr DWORD Shown = WS_CHILD | WS_VISIBLE;

// A dialog in the station's font, 10-point Arial, as the main window's.
DialogTemplate ArialDialog(DWORD style, short cx, short cy, std::wstring caption) {
    // The braces leave no field without a value, such as the exStyle that SlotTemplate does not
    // set.
    DialogTemplate t{};
    t.style = style;
    t.cx = cx;
    t.cy = cy;
    t.caption = std::move(caption);
    t.fontFace = L"Arial";
    // Positions and sizes in a dialog template are measured in units of its font, so another face
    // or size here rescales both windows. The font fields count only with DS_SETFONT, which both
    // callers pass.
    t.pointSize = 10;
    t.weight = FW_NORMAL;
    t.charset = 0;
    return t;
}

// The header across the top; the tiles fill the rest, however large the window is made.
DialogTemplate StationTemplate() {
    DialogTemplate t = ArialDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                       WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_CENTER | DS_SETFONT,
                                   550, 300, L"Velkar Station");
    // Gives the window a taskbar button of its own.
    t.exStyle = WS_EX_APPWINDOW;
    using K = ControlKind;
    // The four numbers after the style are x, y, width and height. The right-hand column runs from
    // 348 to 543 (348 + 195, and 481 + 62 for Stop), 7 short of the width of 550, and the lowest
    // control ends at 34 + 14 = 48. SS_NOPREFIX shows an & in a file name as it is instead of
    // underlining the next letter.
    t.controls = {
        {IDC_STATION_FILE, K::Static, L"", Shown | SS_LEFT | SS_NOPREFIX, 7, 4, 300, 10},
        {IDC_STATION_SHA_LEAD, K::Static, L"", Shown | SS_LEFT | SS_NOPREFIX, 7, 15, 88, 18, 0,
         L"SHA-256, first digits"},
        {IDC_STATION_SHA, K::Edit, L"", Shown | ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, 100, 19,
         240, 11, 0, L"SHA-256"},
        {IDC_STATION_LOG, K::Static, L"", Shown | SS_LEFT | SS_NOPREFIX, 7, 36, 303, 10},
        {IDC_STATION_COUNTERS, K::Static, L"", Shown | SS_LEFT | SS_NOPREFIX, 348, 4, 195, 30, 0,
         L"Counters"},
        {IDC_STATION_SOUNDS, K::Button, L"Sounds", Shown | BS_AUTOCHECKBOX | WS_TABSTOP, 348, 36,
         60, 10},
        {IDC_STATION_OPEN, K::Button, L"Open File", Shown | BS_PUSHBUTTON | WS_TABSTOP, 412, 34, 62,
         14},
        {IDC_STATION_STOP, K::Button, L"Stop", Shown | BS_PUSHBUTTON | WS_TABSTOP, 481, 34, 62, 14},
    };
    return t;
}

// A slot's history, and its name.
DialogTemplate SlotTemplate() {
    DialogTemplate t =
        ArialDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
                    340, 220, L"Slot");
    using K = ControlKind;
    // The history ends at 26 + 168 = 194, above the buttons at 200, and shares their right edge: 7
    // + 326 = 283 + 50 = 333. IDOK and IDCANCEL are the standard ids, so the buttons reach OnOK
    // and OnCancel without message map entries.
    t.controls = {
        {IDC_SLOT_NAME_LABEL, K::Static, L"Name of this slot:", Shown | SS_LEFT, 7, 9, 70, 10},
        {IDC_SLOT_NAME, K::Edit, L"", Shown | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 80, 7, 120,
         13, 0, L"Name of this slot"},
        {IDC_SLOT_HISTORY, K::Edit, L"",
         Shown | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_TABSTOP,
         7, 26, 326, 168, 0, L"Transfers at this slot"},
        {IDOK, K::Button, L"OK", Shown | BS_DEFPUSHBUTTON | WS_TABSTOP, 226, 200, 50, 14},
        {IDCANCEL, K::Button, L"Cancel", Shown | BS_PUSHBUTTON | WS_TABSTOP, 283, 200, 50, 14},
    };
    return t;
}

} // namespace

const ResourceModule& StationResources() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ResourceModule module = [] {
        ResourceModule m;
        m.dialogs[IDD_STATION] = StationTemplate();
        m.dialogs[IDD_SLOT] = SlotTemplate();
        // Titles the message boxes, and names the program's settings.
        m.strings[AFX_IDS_APP_TITLE] = L"Velkar Station";
        m.icons = {IDR_STATION};
        return m;
    }();
    return module;
}
