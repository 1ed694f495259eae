/*
 * Puts bytes into a read-only file in a new folder under the temporary folder, and removes both
 * when the object goes. The constructor does all the work and reports trouble through `failure`;
 * `folder` and `path` are set only once the thing they name exists, so Remove can clean up after
 * any step.
 */
#include "../private_copy.h"

#include "system_error_text.h"

#include <algorithm>
#include <string>

namespace {

// Writes all of `bytes`; 0, or the error of the write that failed.
DWORD WriteAll(HANDLE file, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // At most 1 MiB a write, so the count fits a DWORD whatever the size of `bytes`.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
        DWORD n = 0;
        if (WriteFile(file, bytes.data() + written, chunk, &n, nullptr) == FALSE) {
            return GetLastError();
        }
        // A write that succeeds but takes nothing would otherwise repeat for ever.
        if (n == 0) {
            return ERROR_WRITE_FAULT;
        }
        written += n;
    }
    return 0;
}

} // namespace

PrivateCopy::PrivateCopy(const std::wstring& name, const std::string& bytes) {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    // A result above MAX_PATH is the size needed, and `base` then holds no path.
    if (length == 0 || length > MAX_PATH) {
        failure = SystemErrorText(length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW);
        return;
    }
    // A folder of this process's own; the user's temporary folder is the user's alone.
    for (unsigned attempt = 0; folder.empty(); ++attempt) {
        const std::wstring candidate = std::wstring(base) + L"qvx-station-" +
                                       std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(attempt);
        // Creating fails on a name that exists, so success means the folder is new. A name already
        // taken leads to the next number, up to 1000; any other error ends the search at once.
        if (CreateDirectoryW(candidate.c_str(), nullptr) != FALSE) {
            folder = candidate;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 1000) {
            failure = SystemErrorText(GetLastError());
            return;
        }
    }
    const std::wstring fileName = folder + L"\\" + name;
    // Others may read it while it is open (a transfer does), nobody may change it.
    const HANDLE file = CreateFileW(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure = SystemErrorText(GetLastError());
        Remove();
        return;
    }
    path = fileName;
    DWORD error = WriteAll(file, bytes);
    // The first error is the one kept: a failed close counts only if the writes went well.
    if (CloseHandle(file) == FALSE && error == 0) {
        error = GetLastError();
    }
    if (error == 0 && SetFileAttributesW(fileName.c_str(), FILE_ATTRIBUTE_READONLY) == FALSE) {
        error = GetLastError();
    }
    if (error != 0) {
        failure = SystemErrorText(error);
        Remove();
    }
}

PrivateCopy::~PrivateCopy() {
    Remove();
}

void PrivateCopy::Remove() {
    if (!path.empty()) {
        // DeleteFileW refuses a read-only file, so the attribute goes first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        path.clear();
    }
    // RemoveDirectoryW takes only an empty folder, hence after the file.
    if (!folder.empty()) {
        RemoveDirectoryW(folder.c_str());
        folder.clear();
    }
}
