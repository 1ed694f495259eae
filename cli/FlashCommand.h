// qvx-flash: the loader from a terminal, over the same discovery, scan, transfer worker
// and shared state as the window.
#pragma once

#include <cstdio>

// Runs one command line. Output goes to `out`, messages and progress to `err`. The
// device list is whatever the platform layer was pointed at. Returns the exit status:
// 0 done, 1 failed, 2 usage error.
int RunFlashCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
