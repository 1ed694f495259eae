// Files dropped on a window, under the system's names: a window that accepts them is
// sent WM_DROPFILES with a drop handle, which names the files and is released with
// DragFinish.
#pragma once

#include "afxwin.h"

#if defined(_WIN32)
#include <shellapi.h>
#else
struct DropObject;
using HDROP = DropObject*;

constexpr UINT WM_DROPFILES = 0x0233;

// Whether `window` takes files dropped on it.
void DragAcceptFiles(HWND window, BOOL accept);
// With `index` 0xFFFFFFFF: the number of files. Otherwise the length of file `index`'s
// name without its terminator, and, when `name` is given, that name copied into `name`
// (cut to `size` characters, terminator included).
UINT DragQueryFileW(HDROP drop, UINT index, wchar_t* name, UINT size);
void DragFinish(HDROP drop);
#endif

#define ON_WM_DROPFILES()                                                                          \
    MessageMapEntry{WM_DROPFILES, 0, [](CCmdTarget& w, WPARAM wp, LPARAM) -> LRESULT {             \
                        static_cast<ThisClass&>(w).OnDropFiles(reinterpret_cast<HDROP>(wp));       \
                        return 0;                                                                  \
                    }},
