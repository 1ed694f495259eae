#include "../append_file.h"

#include "../../windows/win32_names/windows_names.h"
#include "../text.h"

namespace {

// Others may read and append beside it, and rename or remove it while it is open, as a
// log's rotation does.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handle of `path` opened for appending, or INVALID_HANDLE_VALUE with `problem` set.
HANDLE OpenForAppending(const std::wstring& path, std::string& problem) {
    // With only the right to append, every write goes to the end, whoever else appends.
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, ShareAll, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = "error " + std::to_string(GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        problem = "not a regular file";
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// A file's identity: its volume and its index on that volume.
bool IdentityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& identity) {
    return GetFileInformationByHandle(file, &identity) != FALSE;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

} // namespace

AppendFile::~AppendFile() {
    Close();
}

void AppendFile::Close() {
    if (native >= 0) {
        CloseHandle(reinterpret_cast<HANDLE>(native));
        native = -1;
    }
}

bool AppendFile::Open(const std::wstring& name, std::string& problem) {
    const HANDLE file = OpenForAppending(name, problem);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    Close();
    path = name;
    native = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool AppendFile::IsOpen() const {
    return native >= 0;
}

bool AppendFile::StillAtPath() const {
    // Opened for its attributes alone, the path's file is not kept from anyone else.
    const HANDLE named = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION atPath{};
    BY_HANDLE_FILE_INFORMATION held{};
    const bool same = IdentityOf(named, atPath) &&
                      IdentityOf(reinterpret_cast<HANDLE>(native), held) && SameFile(atPath, held);
    CloseHandle(named);
    return same;
}

bool AppendFile::Append(const std::string& line, std::string& problem) {
    if (!StillAtPath()) {
        std::string reason;
        const HANDLE reopened = OpenForAppending(path, reason);
        if (reopened == INVALID_HANDLE_VALUE) {
            problem = "the file was moved away, and its path cannot be opened again: " + reason;
            return false;
        }
        Close();
        native = reinterpret_cast<std::intptr_t>(reopened);
    }
    const HANDLE file = reinterpret_cast<HANDLE>(native);
    DWORD written = 0;
    if (WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) == FALSE) {
        problem = "error " + std::to_string(GetLastError());
        return false;
    }
    if (written != line.size()) {
        problem = "the disk took only part of the line";
        return false;
    }
    if (FlushFileBuffers(file) == FALSE) {
        problem = "error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}
