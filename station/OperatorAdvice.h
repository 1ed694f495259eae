// What a line operator is told of a transfer that did not complete: what happened and
// what to do, in a line of their words. The station is hands-off, so the line never
// asks for a scan, and never gives an error number: the loader's own message, which
// does, stays in the transfer's message (the log, the slot's history) for the line
// engineer.
#pragma once

#include "TransferStatus.h"

#include <cstdint>
#include <string>

// The ways a transfer can fail, as its message tells them.
enum class FailureCause {
    Unplugged,          // a write to the port failed: the unit went away mid-way
    StoppedTakingData,  // the unit took nothing for 5 seconds, or only part of a record
    PortWouldNotOpen,   // the port could not be opened
    PortSettings,       // the port would not take the line's settings
    GoneBeforeStart,    // the unit had left its port before anything was sent
    FirmwareUnreadable, // the firmware could not be read while it was sent
    NotStarted,         // the station could not start the transfer
    Hung,               // the transfer stopped answering the station and was ended
    EndedUnexpectedly,  // the transfer's process ended without telling how
    Unknown,
};

// The cause that `message` (TransferStatus::message of a failed transfer) tells.
FailureCause CauseOf(const std::wstring& message);

// After this many failures in a row, the unit itself is the likely fault.
inline constexpr std::uint32_t FailuresBeforeSetAside = 3;

// The operator's line for an ended transfer: empty for one that completed (or came back
// done). `failuresInARow` counts this unit's failures that ended one after another,
// this one included.
std::wstring OperatorAdvice(const TransferStatus& transfer, std::uint32_t failuresInARow);
