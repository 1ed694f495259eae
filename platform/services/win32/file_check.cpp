/*
 * Finds out whether a file named by an argument is there and can be read, and answers with a
 * phrase for the user, or nullopt when nothing is wrong. The lookup asks only for attributes,
 * while the other check opens the file and reads one byte.
 */
#include "../file_check.h"

#include "../text.h"
#include "system_error_text.h"

namespace {

std::wstring CannotBeRead(DWORD error) {
    return L"cannot be read (" + SystemErrorText(error) + L")";
}

} // namespace

std::optional<std::wstring> FileLookupProblem(const std::string& argument) {
    const std::wstring file = ArgumentText(argument);
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    const DWORD error = GetLastError();
    // A name the system cannot even parse counts as a missing file.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME) {
        return L"no such file";
    }
    return CannotBeRead(error);
}

// Some files open but cannot be read.
std::optional<std::wstring> FirstByteProblem(const std::string& argument) {
    const std::wstring file = ArgumentText(argument);
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return CannotBeRead(GetLastError());
    }
    char first = 0;
    DWORD got = 0;
    const BOOL read = ReadFile(handle, &first, 1, &got, nullptr);
    // Taken before CloseHandle, which may overwrite it; it means something only when the read
    // failed.
    const DWORD readError = GetLastError();
    CloseHandle(handle);
    if (read == FALSE) {
        return CannotBeRead(readError);
    }
    // A read that succeeds with no bytes is at the end of the file already.
    if (got == 0) {
        return L"is empty: it holds no records";
    }
    return std::nullopt;
}
