// Why a COM port could not be opened. The system names no holder of a port, and a COM
// port needs no permission beyond the user's own, so the advice is shorter than on Linux.
#include "../port_access.h"

std::wstring PortOpenAdvice(const std::wstring& portName, DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        // A COM port opens for one program at a time; a second open is refused so.
        return portName + L" is in use by another program: stop it, then try again.";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEVICE_NOT_CONNECTED:
        return L"The controller was unplugged or rebooted: scan for it again.";
    default:
        return {};
    }
}
