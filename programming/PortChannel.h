// The worker's serial port: opened under the worker's copy of the port name, set to
// the loader's line settings, and closed again.
#pragma once

#include "../platform/windows/serial_port.h"

#include <functional>
#include <string>

struct PortChannel {
    std::wstring PortName; // the worker's copy of ControllerPort
    HANDLE PortHandle = INVALID_HANDLE_VALUE;
    bool PortOpen = false;
    DCB LineSettings{};
};

// True when the port is open and configured; otherwise the failure has been reported.
// `beforeReport`, when given, runs once the open has failed, before its message is
// shown and waited on.
bool OpenControllerPort(PortChannel& channel, const std::function<void()>& beforeReport = {});
// False when the port hung up before what was written had surely arrived.
bool CloseControllerPort(PortChannel& channel);
