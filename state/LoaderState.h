// The process-wide state that the window's handlers and the transfer worker share.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// How the last transfer ended, as the window's thread reads it afterwards.
enum class TransferOutcome : std::uint8_t { None, Running, Sent, Failed };

struct LoaderState {
    // Owned by the window's thread.
    std::wstring FirmwarePath;
    std::wstring ControllerPort;
    bool ControllerFound = false;

    // Shared with the worker thread; each read and written as a whole value.
    std::atomic<bool> TransferActive{false};
    std::atomic<std::uint32_t> LinesSent{0};
    std::atomic<std::uint32_t> TotalRecords{0};

    // Set by the scan: the number of the first line too long to send whole, or 0 when
    // the whole file can be sent. Owned by the window's thread.
    std::uint32_t UnsendableLine = 0;
    // Set by the scan: the file cannot be sent whole (a line too long, more records
    // than the count holds, or a read that failed). Owned by the window's thread.
    bool FileCannotBeSentWhole = false;

    // Which transfer may write the shared fields: a worker that was given up after a
    // stall finds a newer number here and leaves the fields alone.
    std::atomic<std::uint32_t> TransferNumber{0};
    std::atomic<TransferOutcome> LastOutcome{TransferOutcome::None};
};

extern LoaderState loaderState;

// The text that discovery leaves when no controller is present.
inline constexpr const wchar_t* ControllerMissingText =
    L"Could not locate a Velkar controller.\nPlease connect one and try again.";

// The absence rule of "Open File" and "Send to Controller".
inline bool ControllerAbsent(const std::wstring& port) {
    return port.find(L"Could not") != std::wstring::npos;
}
