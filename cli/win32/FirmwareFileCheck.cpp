// The firmware file check on Windows: the file's attributes, then its first byte.
#include "../FirmwareFileCheck.h"

#include "../../firmware/FirmwareFileRefusal.h"
#include "../../platform/text.h"
#include "../../platform/win32/windows_names.h"

namespace {

// Words a Windows error as the reason for a refusal. The system allocates the message, so it is
// copied and then freed here; when there is no message for the code, the number stands in, as in
// "error 5".
std::wstring CannotBeRead(const std::wstring& file, DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length > 0 && text != nullptr ? std::wstring(text, length)
                                                        : L"error " + std::to_wstring(error);
    LocalFree(text);
    // System messages usually end in a full stop and a line break, which would land inside the
    // parentheses: "Access is denied.\r\n" is cut to "Access is denied".
    while (!reason.empty() &&
           (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.')) {
        reason.pop_back();
    }
    return FirmwareFileRefusal(file, L"cannot be read (" + reason + L")");
}

} // namespace

std::wstring FirmwareFileProblem(const std::string& argument) {
    const std::wstring file = ArgumentText(argument);
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // With these errors the name leads to no file. Any other error, such as a denied access,
        // does not show that, so it is told in the system's words.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME) {
            return FirmwareFileRefusal(file, L"no such file");
        }
        return CannotBeRead(file, error);
    }
    if (const std::wstring what = NotAFileReason(file); !what.empty()) {
        return FirmwareFileRefusal(file, what);
    }
    // Read its first byte, as the scan would: some files open but cannot be read.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return CannotBeRead(file, GetLastError());
    }
    char first = 0;
    DWORD got = 0;
    const BOOL read = ReadFile(handle, &first, 1, &got, nullptr);
    // Taken before CloseHandle, which may change the thread's last error. It means something only
    // when the read failed.
    const DWORD readError = GetLastError();
    CloseHandle(handle);
    if (read == FALSE) {
        return CannotBeRead(file, readError);
    }
    // Reading at the end of a file succeeds with no bytes, so the count, not the result, tells an
    // empty file.
    if (got == 0) {
        return FirmwareFileRefusal(file, L"is empty: it holds no records");
    }
    return {};
}
