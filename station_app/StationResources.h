// The production line's window's resource module: its dialog templates and strings.
#pragma once

#include "../platform/windows/afxwin.h"

const ResourceModule& StationResources();
