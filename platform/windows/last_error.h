// The calling thread's last error code, as the failing call left it.
#pragma once

#include "win_types.h"

#if !defined(_WIN32)
DWORD GetLastError();
void SetLastError(DWORD code);
#endif
