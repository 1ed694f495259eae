// The debugger output: one line of text per call, written to standard error.
#pragma once

#include <functional>
#include <string>

#if defined(_WIN32)
#include "win32_names/debug_output_names.h"
#else
void OutputDebugStringW(const wchar_t* text);
#endif

// Tests read the lines through this hook; while one is set, nothing goes to stderr.
using DebugOutputHook = std::function<void(const std::wstring&)>;
void SetDebugOutputHook(DebugOutputHook hook);
