#include "TransferStatus.h"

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
        break;
    }
    return "already done";
}

std::wstring SerialNotUniqueText(const std::wstring& serialNumber, const std::wstring& usbPort) {
    return L"The serial number " + serialNumber +
           L" is not unique: this unit is told apart by its USB port " + usbPort + L".";
}
