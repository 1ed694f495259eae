// Parts of a file path, as the system writes paths, and the name it opens a path by.
#pragma once

#include <filesystem>
#include <string>

#if defined(_WIN32)
// The system's own (shlwapi), which takes \\ and / as separators.
#include "../windows/win32_names/windows_names.h"

#include <shlwapi.h>
#else
// The file's own name within `path`: what follows its last folder separator, or the
// whole path when it has none. Points into `path`.
const wchar_t* PathFindFileNameW(const wchar_t* path);
#endif

// The name by which the system opens the file at `path` (the loader's wide text): the
// bytes that WidenAnsi was given on Linux, the wide name itself on Windows, so that no
// character of a user's folder is lost on the way to the file.
std::filesystem::path SystemPath(const std::wstring& path);

// `path` made absolute against the current folder; `path` itself when that fails.
std::wstring FullPathName(const std::wstring& path);
