// The name of the machine, as the network knows it: what names a station whose site
// gave it no name of its own.
#pragma once

#include <string>

// Empty when the system does not say.
std::wstring HostName();
