// Why a serial port could not be opened, told so that the user knows what to do next.
#pragma once

#include "../windows/win_types.h"

#include <string>

// One line of advice after opening the port `portName` (a bare name, such as ttyACM0)
// failed with `error`: for a refused permission, the device's group and how to get
// access; for a port in use, the program that holds it; for a missing device, that the
// controller went away. Empty when there is nothing useful to add.
std::wstring PortOpenAdvice(const std::wstring& portName, DWORD error);
