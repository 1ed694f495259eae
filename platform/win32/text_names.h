// The system's own swprintf_s and StrChrW.
#pragma once

#include "windows_names.h"

#include <shlwapi.h>

#include <cwchar>
#include <filesystem>
