/*
 * Searches the present USB devices for the first one that has a controller's description and a
 * readable friendly name, and takes the port text from that name. The outcome leaves by two ways:
 * the returned text and loaderState.ControllerFound, which is cleared at the start of each search.
 */
#include "FindController.h"

#include "../platform/services/escaped_text.h"
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../state/LoaderState.h"
#include "PresentUsbDevices.h"

#include <cwchar>

namespace {

constexpr wchar_t DescriptionPrefix[] = L"QVX ";

} // namespace

// "Device (COM7)" gives "COM7". Text after the ")" stays, and a name without "(" gives an empty
// text.
std::wstring PortFromFriendlyName(const wchar_t* friendlyName) {
    const wchar_t* open = StrChrW(friendlyName, L'(');
    std::wstring port = open != nullptr ? std::wstring(open) : std::wstring();
    std::erase(port, L'(');
    std::erase(port, L')');
    return port;
}

bool IsControllerDescription(const wchar_t* description) {
    return std::wcsncmp(description, DescriptionPrefix, 4) == 0;
}

std::wstring FindController() {
    std::wstring result = L"None found";
    PresentUsbDevices devices;

    loaderState.ControllerFound = false;
    if (!devices.Open()) {
        return result;
    }

    for (DWORD index = 0; devices.Fetch(index); ++index) {
        const wchar_t* description = devices.Read(DEVPKEY_Device_BusReportedDeviceDesc);
        if (description == nullptr || !IsControllerDescription(description)) {
            continue;
        }
        // Set before the name is read: a controller with no readable name leaves this true, and
        // the result stays "None found" unless a later device supplies a name.
        loaderState.ControllerFound = true;

        // This read reuses the buffer, so description must not be used from here on.
        const wchar_t* friendlyName = devices.Read(DEVPKEY_Device_FriendlyName);
        if (friendlyName == nullptr) {
            continue;
        }
        wchar_t line[MessageBufferLength] = {};
        // The device's own name, escaped: a verbose qvx-flash shows this line.
        swprintf_s(line, MessageBufferLength, L"    Device Friendly Name: \"%ls\"\n",
                   EscapeControls(friendlyName).c_str());
        OutputDebugStringW(line);

        result = PortFromFriendlyName(friendlyName);
        break;
    }

    if (!loaderState.ControllerFound) {
        result = ControllerMissingText;
    }
    return result; // the device set is released with `devices`
}
