// The slot names the operator has given, as one text for the user's settings: a line
// per slot, its key, "=", its name. A key never holds "=" (a USB port path or a port's
// name); a name may, and is read back whole.
#pragma once

#include "SlotBoard.h"

#include <string>

std::wstring SlotNamesText(const SlotNames& names);
SlotNames ReadSlotNames(const std::wstring& text);
