// Windows gives each device a COM name of its own and keeps it for that device: another
// device never takes the name over while the port is in use, so nothing is held.
#include "../port_name_hold.h"

PortNameHold::PortNameHold(const std::wstring& /*port*/) {}

PortNameHold::~PortNameHold() = default;
