// The debugger output goes through the layer, so that tests and the terminal front end
// can take the lines; without a hook they go to the system's debugger output.
#pragma once

#include "windows_names.h"

void LayerOutputDebugStringW(const wchar_t* text);
#define OutputDebugStringW LayerOutputDebugStringW
