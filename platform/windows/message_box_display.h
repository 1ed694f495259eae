// Each side's own message box, shown when no handler answers the box.
#pragma once

#include "win_types.h"

#include <string>

// Shows `text` and waits until the user has closed the box; the button pressed.
int ShowMessageBox(const std::wstring& text, UINT type);
