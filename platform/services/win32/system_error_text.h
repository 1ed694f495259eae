// The system's own words for an error code, as one line without its closing full stop.
#pragma once

#include "../../windows/win32_names/windows_names.h"

#include <string>

std::wstring SystemErrorText(DWORD error);
