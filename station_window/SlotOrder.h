// The order of the station's slots on the screen, that of the hub's ports.
#pragma once

#include <string>

// Whether slot `a` comes before slot `b`. A USB port path ("1-2.3": the bus, then the
// hub's port at each level) is compared number by number, the bus first, so that
// "1-2.9" comes before "1-2.10" and a hub's own port "1-2" before the ports behind it,
// "1-2.1". Any other slot is a serial port's name, after every USB port path, in the
// natural order of names ("ttyACM2" before "ttyACM10").
bool SlotBefore(const std::wstring& a, const std::wstring& b);
