// What a path names, by the Windows file attributes: a folder, a device, or a file.
#pragma once

#include "last_error.h"
#include "win_types.h"

#if defined(_WIN32)
#include "win32_names/windows_names.h"
#else
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// The attributes of what `fileName` names, following links, without opening it: a folder
// has FILE_ATTRIBUTE_DIRECTORY; a pipe, a socket or a device node FILE_ATTRIBUTE_DEVICE;
// a regular file FILE_ATTRIBUTE_NORMAL. INVALID_FILE_ATTRIBUTES, with the last error set,
// when they cannot be read.
DWORD GetFileAttributesW(const wchar_t* fileName);
#endif
