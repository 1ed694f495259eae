// Parts of a file path, as the system writes paths.
#pragma once

#if defined(_WIN32)
// The system's own (shlwapi), which takes \\ and / as separators.
#include "win32/windows_names.h"

#include <shlwapi.h>
#else
// The file's own name within `path`: what follows its last folder separator, or the
// whole path when it has none. Points into `path`.
const wchar_t* PathFindFileNameW(const wchar_t* path);
#endif
