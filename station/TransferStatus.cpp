/*
 * Gives the words shown for a transfer's state and for a shared serial number; both functions
 * depend on their arguments alone.
 */
#include "TransferStatus.h"

#include "../platform/services/escaped_text.h"

const char* StateName(TransferStatus::State state) {
    switch (state) {
    case TransferStatus::State::Programming:
        return "programming";
    case TransferStatus::State::Complete:
        return "complete";
    case TransferStatus::State::Failed:
        return "failed";
    case TransferStatus::State::Stopped:
        return "stopped";
    case TransferStatus::State::AlreadyDone:
        // Leaves for the return after the switch, so a value outside the enumeration also reads
        // "already done" and no path ends without a string.
        break;
    }
    return "already done";
}

std::wstring SerialNotUniqueText(const std::wstring& serialNumber, const std::wstring& usbPort) {
    // A line of its own in a message, whatever the device's words hold.
    return L"The serial number " + EscapeControls(serialNumber) +
           L" is not unique: this unit is told apart by its USB port " + EscapeControls(usbPort) +
           L".";
}
