// Finds the controller among the present USB devices and names its serial port.
#pragma once

#include <string>

// Returns the new port text: the port name, an empty text, "None found", or the
// failure text. Sets loaderState.ControllerFound when a device matched.
std::wstring FindController();

// The port name is what follows the first "(" of the friendly name, with every "(" and
// ")" taken out.
std::wstring PortFromFriendlyName(const wchar_t* friendlyName);

// Whether a bus-reported description is a controller's.
bool IsControllerDescription(const wchar_t* description);
