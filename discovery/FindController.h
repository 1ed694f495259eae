// Finds the controller among the present USB devices and names its serial port.
#pragma once

#include <string>

// Returns the new port text: the port name, an empty text, "None found", or the
// failure text. Sets loaderState.ControllerFound when a device matched.
std::wstring FindController();
