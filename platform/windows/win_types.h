// The Windows names the loader is written against, mapped onto plain C++ types.
#pragma once

#if defined(_WIN32)
#include "win32_names/windows_names.h"
#else

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = DWORD;
using HANDLE = void*;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;

// Compare a BOOL with FALSE, not TRUE: system calls may report success with any nonzero value.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Not constexpr, because a reinterpret_cast cannot appear in a constant expression. The value has
// all bits set, so a null check does not catch it.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) gives 0x00563412. Each part is widened before
// its shift, so the shift is done in unsigned 32 bits.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
// For 0x00563412 the shift leaves 0x56; the mask drops whatever the top byte held.
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

constexpr WORD LOWORD(std::uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
// Takes bits 16 to 31 only, even where the value is 64 bits wide. The result is unsigned, so a
// packed coordinate of -5 reads as 65531 until it is cast to a signed 16-bit type.
constexpr WORD HIWORD(std::uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
// MAKELPARAM(1, 2) gives 0x00020001. The high word becomes a DWORD before the shift, so 0x8000 and
// above do not run into the sign bit of an int.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// By the Win32 convention right and bottom lie just outside the area, so the width is right -
// left. The defaults make a new RECT empty.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

// Window messages the loader sends or handles.
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_CTLCOLOR = 0x0019; // stands for every WM_CTLCOLOR* message
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
// Messages that a program defines for itself start here.
constexpr UINT WM_APP = 0x8000;
// WM_SIZE's kinds of change.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// The keys and buttons held down, in a mouse message's wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
// Progress bar messages lie in the range that each window class defines for itself, so these
// numbers have this meaning only when sent to a progress bar.
constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_SETPOS = 0x0402;

// The notification code travels in the high word of WM_COMMAND's wParam. Being 0, it leaves a
// click's wParam equal to the control's id: MAKEWPARAM(IDOK, BN_CLICKED) is 1.
constexpr UINT BN_CLICKED = 0;
// Windows uses the low four bits of WM_SYSCOMMAND's wParam itself; mask with 0xFFF0 before
// comparing.
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT CTLCOLOR_STATIC = 6;
constexpr UINT CTLCOLOR_DLG = 4;

constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOW = 5;

// The icon values are numbers in one field, not separate flags: MB_ICONSTOP | MB_ICONQUESTION is
// 0x30, which is MB_ICONWARNING. Pass one at most.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;

constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_SEPARATOR = 0x800;

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;

// Window and control styles used by the dialog templates.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
// Contains the WS_BORDER bit, so a test for a caption must compare the whole masked value, not
// just check for nonzero.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX; whether the
// window is a control or a framed window decides the meaning.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// The DS_, BS_, SS_ and ES_ styles reuse the same low bits for different window classes: 0x80 is
// DS_MODALFRAME, SS_NOPREFIX or ES_AUTOHSCROLL.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_FIXEDSYS = 0x8;
constexpr DWORD DS_CENTER = 0x800;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
// The button kind is a number in these four bits. BS_AUTOCHECKBOX (3) also has the
// BS_DEFPUSHBUTTON bit (1) set, so mask first and compare for equality.
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD BS_VCENTER = 0xC00;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;

// Check box states.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// Font creation values.
constexpr int FW_NORMAL = 400;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
// Pitch and family are combined into one value: FIXED_PITCH | FF_MODERN is 0x31.
constexpr DWORD FIXED_PITCH = 1;
constexpr DWORD FF_MODERN = 0x30;

constexpr int NULL_BRUSH = 5;

// Drawing.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int FW_BOLD = 700;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
// Takes effect only together with DT_SINGLELINE.
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
// Measures the text into the rectangle instead of drawing it.
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

#endif
