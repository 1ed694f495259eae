/*
 * Builds in code the resources that a resource script would normally supply: two dialog templates,
 * two strings and an icon id. LoaderResources assembles them once and hands out the same module
 * each time, and the dialogs find their template by the id they pass to CDialogEx. The module has
 * to be set with AfxSetResourceModule before a window is created.
 */
#include "Resources.h"

#include "resource.h"
#include "version.h"

namespace {

constexpr DWORD Child = WS_CHILD;

DialogTemplate MainDialogTemplate() {
    DialogTemplate t{};
    t.style =
        0x90C008C0; // WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT
    t.exStyle = WS_EX_APPWINDOW;
    t.x = 0;
    t.y = 0;
    // Positions and sizes are in dialog units, which scale with the font, so changing fontFace or
    // pointSize resizes the whole layout.
    t.cx = 253;
    t.cy = 113;
    t.caption = L"Velkar Bootloader";
    t.fontFace = L"Arial";
    t.pointSize = 10;
    t.weight = 400;
    t.italic = false;
    t.charset = 0;
    using K = ControlKind;
    // The ids must match the IDC_ constants, by which DoDataExchange and the message map find the
    // controls. Controls without WS_VISIBLE stay hidden until a handler shows them, and Send
    // starts disabled. The top buttons stand 4 units apart: Scan ends at 9 + 76 = 85 and Open File
    // begins at 89.
    t.controls = {
        {1003, K::Button, L"Exit", Child | BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 204, 92, 41,
         14},
        {2, K::Button, L"Open File", Child | BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 89, 16, 76,
         14},
        {3, K::Button, L"Send to Controller",
         Child | BS_DEFPUSHBUTTON | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_VCENTER, 169, 16, 77,
         14},
        {1000, K::ProgressBar, L"", Child | WS_BORDER, 7, 62, 239, 15, 0, L"Transfer progress"},
        {1001, K::Static, L"Programming controller", Child | SS_LEFT | WS_GROUP, 9, 32, 237, 10},
        {1002, K::Static, L"DO NOT UNPLUG THE POWER OR USB CABLE UNTIL COMPLETE!!",
         Child | SS_LEFT | WS_GROUP, 7, 42, 239, 11},
        {1004, K::Button, L"About", Child | BS_PUSHBUTTON | WS_VISIBLE, 8, 93, 50, 14},
        {1005, K::Edit, L"", Child | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 7, 78, 239, 12, 0,
         L"Firmware file"},
        {1006, K::Static, L"no PIC in file", Child | SS_CENTER | WS_GROUP, 8, 52, 101, 8},
        {1007, K::Static, L"Velkar Controller: ", Child | SS_LEFT | WS_VISIBLE | WS_GROUP, 9, 2, 73,
         10},
        {1008, K::Static, L"none", Child | SS_LEFT | WS_VISIBLE | WS_GROUP, 88, 2, 158, 8},
        {4, K::Button, L"Scan for Controller", Child | BS_DEFPUSHBUTTON | WS_TABSTOP, 9, 16, 76,
         14},
        {1009, K::Static, L"0", Child | SS_LEFT | WS_GROUP, 100, 32, 127, 10},
        {1010, K::Static, L"0%", Child | SS_LEFT | WS_GROUP, 220, 52, 24, 8},
    };
    return t;
}

DialogTemplate AboutDialogTemplate() {
    DialogTemplate t{};
    t.style =
        0x80C800C8; // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_FIXEDSYS | DS_SETFONT
    t.exStyle = 0;
    t.x = 0;
    t.y = 0;
    t.cx = 353;
    t.cy = 138;
    t.caption = L"About QVX_Bootloader";
    t.fontFace = L"MS Shell Dlg";
    t.pointSize = 8;
    t.weight = 0;
    t.italic = false;
    t.charset = 1;
    using K = ControlKind;
    constexpr DWORD Shown = WS_CHILD | WS_VISIBLE;
    // Id 1 is IDOK, which CDialogEx handles by closing the box, so no handler is needed. Id -1
    // marks controls that no handler looks up.
    t.controls = {
        {-1, K::Static, L"", Shown | SS_ICON, 14, 14, 20, 20, static_cast<int>(IDR_MAINFRAME)},
        {-1, K::Static, L"Velkar Bootloader, Version " VELKAR_VERSION_TEXT,
         Shown | SS_LEFT | SS_NOPREFIX | WS_GROUP, 42, 14, 114, 8},
        {-1, K::Static, L"Copyright (C) Velkar Corporation. All rights reserved.",
         Shown | SS_LEFT | WS_GROUP, 42, 26, 114, 8},
        {1, K::Button, L"OK", Shown | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 296, 117, 50, 14},
        {-1, K::Static,
         L"Velkar Bootloader is a program that will update Velkar Corporation\ncontrollers that "
         L"have their own\nbootloader installed.\n\nThis makes bug fixes as well as feature "
         L"additions\nan easy task for the end user.",
         Shown | SS_LEFT | WS_GROUP, 43, 39, 295, 75},
    };
    return t;
}

} // namespace

const ResourceModule& LoaderResources() {
    // A function-local static is built on the first call and lives until exit, so the address
    // given to AfxSetResourceModule stays valid.
    static const ResourceModule module{
        {{IDD_ABOUTBOX, AboutDialogTemplate()}, {IDD_QVX_BOOTLOADER_DIALOG, MainDialogTemplate()}},
        {{IDS_ABOUTBOX, L"&About QVX_Bootloader..."}, {AFX_IDS_APP_TITLE, L"QVX_Bootloader"}},
        {IDR_MAINFRAME},
    };
    return module;
}

void UseLoaderResources() {
    AfxSetResourceModule(&LoaderResources());
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
}
