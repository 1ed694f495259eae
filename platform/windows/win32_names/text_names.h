// StrChrW is the system's own. swprintf_s is the layer's: the system's ends the process
// when a result does not fit (its invalid-parameter handler), where the loader's texts,
// such as a debugger line with a long device name, are to be cut.
#pragma once

#include "windows_names.h"

#include <shlwapi.h>

// The system's declarations first, so that the name below does not rename them.
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <stdio.h>
#include <wchar.h>

// Bounded formatting into a buffer of `count` wide characters, terminator included, with
// the system's meanings (%s wide, %hs 8-bit). A result that does not fit is cut at
// count - 1 characters. Returns the number of characters stored, or -1 for a bad
// argument.
int LayerSwprintfS(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);
#define swprintf_s LayerSwprintfS

// Wide text as UTF-8 and back. An unpaired surrogate, which a Windows file name may
// hold, is carried as its own three bytes, so that every name comes back unchanged.
std::string Utf8Text(std::wstring_view text);
std::wstring WidenUtf8(std::string_view bytes);
