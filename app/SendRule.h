// When the window may offer "Send to Controller" for the chosen file.
#pragma once

#include "../state/LoaderState.h"

// A file was chosen and can be sent whole.
inline bool FirmwareReadyToSend() {
    return !loaderState.FirmwarePath.empty() && !loaderState.FileCannotBeSentWhole;
}

// A file ready to send, and a controller port that does not count as absent.
inline bool SendRuleHolds() {
    return FirmwareReadyToSend() && !ControllerAbsent(loaderState.ControllerPort);
}
