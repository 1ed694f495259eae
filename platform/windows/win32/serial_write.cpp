#include "../win32_names/serial_port_names.h"

#include "../serial_port.h"

#include <utility>

#undef WriteFile

namespace {

// The longest a slice of a write waits before the check is asked again.
constexpr DWORD SliceMilliseconds = 250;

thread_local std::function<bool()> writeWaitCheck;

// The port's write time-outs for as long as one write lasts.
class SlicedWrites {
public:
    explicit SlicedWrites(HANDLE port) : port(port) {
        if (GetCommTimeouts(port, &saved) == FALSE) {
            return;
        }
        COMMTIMEOUTS sliced = saved;
        sliced.WriteTotalTimeoutMultiplier = 0;
        sliced.WriteTotalTimeoutConstant = SliceMilliseconds;
        active = SetCommTimeouts(port, &sliced) != FALSE;
    }
    ~SlicedWrites() {
        if (active) {
            SetCommTimeouts(port, &saved);
        }
    }
    SlicedWrites(const SlicedWrites&) = delete;
    SlicedWrites& operator=(const SlicedWrites&) = delete;
    bool Active() const { return active; }

private:
    HANDLE port;
    COMMTIMEOUTS saved{};
    bool active = false;
};

bool IsTimeOut(DWORD error) {
    return error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT;
}

} // namespace

BOOL LayerWriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
                    OVERLAPPED* overlapped) {
    if (!writeWaitCheck || overlapped != nullptr || bytesToWrite == 0) {
        return ::WriteFile(file, buffer, bytesToWrite, bytesWritten, overlapped);
    }
    const SlicedWrites slices(file);
    if (!slices.Active()) {
        // Not a COM port (or one that keeps no time-outs): as the system writes.
        return ::WriteFile(file, buffer, bytesToWrite, bytesWritten, overlapped);
    }
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < bytesToWrite) {
        DWORD now = 0;
        if (::WriteFile(file, bytes + done, bytesToWrite - done, &now, nullptr) == FALSE) {
            const DWORD error = GetLastError();
            done += now;
            if (!IsTimeOut(error)) {
                if (bytesWritten != nullptr) {
                    *bytesWritten = done;
                }
                SetLastError(error);
                return FALSE;
            }
        } else {
            done += now;
        }
        if (done < bytesToWrite && !writeWaitCheck()) {
            if (bytesWritten != nullptr) {
                *bytesWritten = done;
            }
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
    }
    if (bytesWritten != nullptr) {
        *bytesWritten = done;
    }
    return TRUE;
}

void SetWriteWaitCheck(std::function<bool()> stillWanted) {
    writeWaitCheck = std::move(stillWanted);
}

// The system's driver paces a COM port to its own line rate; there is nothing to scale.
void SetLineRateScaleForTesting(double) {}
