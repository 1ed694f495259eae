// On Windows the names the loader is written against are the system's own.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif

#include <windows.h>

#include <commctrl.h>

// The layer routes every WM_CTLCOLOR* message to a message map under this one id (the
// old 16-bit number, which Win32 never sends).
constexpr UINT WM_CTLCOLOR = 0x0019;
