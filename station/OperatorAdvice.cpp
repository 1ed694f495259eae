/*
 * Turns an ended transfer's status into one line for the operator. OperatorAdvice decides by state
 * first; for a failure, CauseOf finds the cause by searching the message for known fragments, and
 * AdviceFor words it unless the count of failures overrides it. Nothing is kept between calls: the
 * caller counts the failures. A fragment must match its message's wording exactly, or the cause
 * falls to Unknown and the advice becomes the general one.
 */
#include "OperatorAdvice.h"

#include <array>
#include <utility>

namespace {

// A fragment of the loader's or the station's own message that tells its cause. Each
// is a fixed part of a message that the loader formats; the numbers and names around
// it vary.
constexpr std::array<std::pair<const wchar_t*, FailureCause>, 11> Fragments = {{
    {L"Trying to send file to USB device on:", FailureCause::Unplugged},
    {L"Timeout while sending data from Line:", FailureCause::StoppedTakingData},
    {L"Read/Write length mis-match:", FailureCause::StoppedTakingData},
    {L"Could not open port", FailureCause::PortWouldNotOpen},
    {L"Could not get COMM state", FailureCause::PortSettings},
    {L"Could not set COMM state", FailureCause::PortSettings},
    {L": that unit went away, and another device has the port now.", FailureCause::GoneBeforeStart},
    {L"Trying to read the firmware file:", FailureCause::FirmwareUnreadable},
    {L"qvx-flash: the transfer could not be started:", FailureCause::NotStarted},
    {L"qvx-flash: the transfer stopped answering for", FailureCause::Hung},
    {L"qvx-flash: the transfer ended unexpectedly (exit status", FailureCause::EndedUnexpectedly},
}};

// The switch has no default, and Unknown breaks out to the general advice at the end, so every
// path returns a text.
const wchar_t* AdviceFor(FailureCause cause) {
    switch (cause) {
    case FailureCause::Unplugged:
        return L"Unplugged while programming: plug the unit in again";
    case FailureCause::StoppedTakingData:
        return L"The unit stopped taking data: check its cable, then plug it in again";
    case FailureCause::PortWouldNotOpen:
        return L"The unit's port would not open: unplug the unit and plug it in again";
    case FailureCause::PortSettings:
        return L"The unit's port would not take its settings: unplug the unit and plug it "
               L"in again";
    case FailureCause::GoneBeforeStart:
        return L"Unplugged before programming began: plug the unit in again";
    case FailureCause::FirmwareUnreadable:
        return L"The firmware file could not be read: call the line engineer";
    case FailureCause::NotStarted:
        return L"The station could not start programming: call the line engineer";
    case FailureCause::Hung:
        return L"Programming hung and was ended: unplug the unit and plug it in again";
    case FailureCause::EndedUnexpectedly:
        return L"Programming ended unexpectedly: unplug the unit and plug it in again";
    case FailureCause::Unknown:
        break;
    }
    return L"Programming failed: unplug the unit and plug it in again";
}

// A cause that a third try at the same unit will not mend: the station or its file.
bool StationsFault(FailureCause cause) {
    return cause == FailureCause::FirmwareUnreadable || cause == FailureCause::NotStarted;
}

} // namespace

FailureCause CauseOf(const std::wstring& message) {
    // The first cause in the message: a later line can only be a consequence of it.
    std::size_t earliest = std::wstring::npos;
    FailureCause cause = FailureCause::Unknown;
    for (const auto& [fragment, itsCause] : Fragments) {
        const std::size_t at = message.find(fragment);
        // A fragment that is absent gives npos, the largest value, which is never below
        // `earliest`. The position decides, not the table's order: with a timeout text at 40 and
        // "Could not open port" at 0, the timeout is taken first and then replaced by
        // PortWouldNotOpen.
        if (at < earliest) {
            earliest = at;
            cause = itsCause;
        }
    }
    return cause;
}

std::wstring OperatorAdvice(const TransferStatus& transfer, std::uint32_t failuresInARow) {
    switch (transfer.state) {
    case TransferStatus::State::Programming:
    case TransferStatus::State::Complete:
    case TransferStatus::State::AlreadyDone:
        return {};
    // Returns before the count is looked at, so a stop never sets a unit aside. Station::TakeEnded
    // leaves the count as it was on a stop: fail, fail, stop, fail still reaches 3.
    case TransferStatus::State::Stopped:
        return L"Stopped before the end: this unit must be programmed again";
    case TransferStatus::State::Failed:
        break;
    }
    const FailureCause cause = CauseOf(transfer.message);
    // At 2 failures the operator gets the cause's own advice, at 3 the unit is set aside. An
    // unreadable firmware file still calls the line engineer at 3, because another unit would fail
    // the same way.
    if (failuresInARow >= FailuresBeforeSetAside && !StationsFault(cause)) {
        return L"Failed " + std::to_wstring(failuresInARow) +
               L" times in a row: set this unit aside";
    }
    return AdviceFor(cause);
}
