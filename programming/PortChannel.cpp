/*
 * Opens the serial port, overlays the loader's line settings on those the driver reports, and
 * closes it again. A failure is formatted with the thread's last error, passed through the
 * caller's hook, reported, and returned as false. Because the message reads GetLastError late,
 * each failing path saves the code before its other calls and sets it again afterwards.
 */
#include "PortChannel.h"

#include "../platform/services/port_access.h"
#include "../platform/services/text.h"
#include "ReportFailure.h"

namespace {

// The hook must run first, because ReportFailure waits for the user. The result is false in every
// case, so callers can return it directly.
bool Report(const wchar_t* message, const std::function<void()>& beforeReport) {
    if (beforeReport) {
        beforeReport();
    }
    ReportFailure(message);
    return false;
}

bool ReportPortFailure(const wchar_t* format, const std::function<void()>& beforeReport) {
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength, format, static_cast<int>(GetLastError()));
    return Report(message, beforeReport);
}

// The failure with a last line that tells the user what to do about it.
bool ReportPortFailureWithAdvice(const wchar_t* format, const std::wstring& advice,
                                 const std::function<void()>& beforeReport) {
    if (advice.empty()) {
        return ReportPortFailure(format, beforeReport);
    }
    // The advice goes in as an argument, not as part of the format, so a percent sign in it stays
    // plain text.
    const std::wstring withAdvice = std::wstring(format) + L"\n%ls";
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength, withAdvice.c_str(), static_cast<int>(GetLastError()),
               advice.c_str());
    return Report(message, beforeReport);
}

} // namespace

bool OpenControllerPort(PortChannel& channel, const std::function<void()>& beforeReport) {
    // The device prefix is needed for COM10 and above, which do not open under their bare names.
    const std::wstring device = L"\\\\.\\" + channel.PortName;
    channel.PortHandle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (channel.PortHandle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const std::wstring advice = PortOpenAdvice(channel.PortName, error);
        SetLastError(error);
        return ReportPortFailureWithAdvice(L"Could not open port\nError: %d", advice, beforeReport);
    }

    channel.LineSettings.DCBlength = sizeof(DCB);
    if (GetCommState(channel.PortHandle, &channel.LineSettings) == FALSE) {
        const DWORD error = GetLastError();
        CloseHandle(channel.PortHandle);
        SetLastError(error);
        return ReportPortFailure(L"Could not get COMM state\nError: %d", beforeReport);
    }

    // A reference, so the channel keeps the changed settings. Fields not set here, such as parity,
    // stay as the driver gave them.
    DCB& dcb = channel.LineSettings;
    dcb.BaudRate = 9600;
    dcb.fAbortOnError = 0;
    dcb.fBinary = 1;
    dcb.fOutX = 1;
    dcb.fInX = 1;
    dcb.XonLim = 60;
    dcb.XoffLim = 60;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;

    if (SetCommState(channel.PortHandle, &dcb) == FALSE) {
        const DWORD error = GetLastError();
        CloseHandle(channel.PortHandle);
        SetLastError(error);
        return ReportPortFailure(L"Could not set COMM state\nError: %d", beforeReport);
    }
    channel.PortOpen = true;
    return true;
}

bool CloseControllerPort(PortChannel& channel) {
    const bool delivered = CloseHandle(channel.PortHandle) != FALSE;
    // Cleared even when the close failed, so that the worker's final check does not close the port
    // a second time.
    channel.PortOpen = false;
    return delivered;
}
