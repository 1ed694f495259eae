// What the station knows of one transfer: where it runs, to which unit, how far it has
// come and how it ended. The table, the log and a window all read this one status.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct TransferStatus {
    enum class State { Programming, Complete, Failed, Stopped, AlreadyDone };
    std::string port; // the serial port, as the user names it
    // The unit as the user knows it: its serial number, else the path of hub ports it is
    // plugged into, else the port's name.
    std::wstring unit;
    std::wstring usbPort; // empty when the port is not a USB device's
    // Its serial number is on another unit too, so the USB port tells them apart.
    bool serialNotUnique = false;
    std::uint32_t sent = 0;
    std::uint32_t total = 0;
    // AlreadyDone: it completed, and the unit has been back since.
    State state = State::Programming;
    // What the user was shown, line after line: the messages, then the outcome.
    std::wstring message;
    // Failed or stopped: what happened and what to do, in the operator's words
    // (OperatorAdvice); the station sets it once the transfer has ended.
    std::wstring advice;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
    // The same moments on the steady clock, for spans that a change of the wall clock
    // during a run must not bend.
    std::chrono::steady_clock::time_point startedSteady;
    std::chrono::steady_clock::time_point endedSteady;
};

// "programming", "complete", "failed", "stopped" or "already done", as the table and
// the log write them.
const char* StateName(TransferStatus::State state);

// The line that tells that two units share `serialNumber`, the device's words in it
// escaped (EscapeControls).
std::wstring SerialNotUniqueText(const std::wstring& serialNumber, const std::wstring& usbPort);
