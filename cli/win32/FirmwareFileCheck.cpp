// The firmware file check on Windows: the file's attributes, then its first byte.
#include "../FirmwareFileCheck.h"

#include "../../platform/text.h"
#include "../../platform/win32/windows_names.h"

namespace {

std::string Problem(const std::string& file, const std::string& what) {
    return file + ": " + what + "; choose a firmware file (.hex or .bin)";
}

std::string CannotBeRead(const std::string& file, DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length)
                                                       : "error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return Problem(file, "cannot be read (" + reason + ")");
}

} // namespace

std::string FirmwareFileProblem(const std::string& file) {
    const std::wstring name = WidenAnsi(file);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME) {
            return Problem(file, "no such file");
        }
        return CannotBeRead(file, error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Problem(file, "is a folder, not a file");
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return Problem(file, "is not a regular file");
    }
    // Read its first byte, as the scan would: some files open but cannot be read.
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return CannotBeRead(file, GetLastError());
    }
    char first = 0;
    DWORD got = 0;
    const BOOL read = ReadFile(handle, &first, 1, &got, nullptr);
    const DWORD readError = GetLastError();
    CloseHandle(handle);
    if (read == FALSE) {
        return CannotBeRead(file, readError);
    }
    if (got == 0) {
        return Problem(file, "is empty: it holds no records");
    }
    return {};
}
