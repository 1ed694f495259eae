/*
 * Keeps a file open for appending, one line per call, and puts the reason for a failure in
 * `problem`. The handle is kept as an integer, and a negative one counts as not open. Open must
 * succeed before Append, which does not check.
 */
#include "../append_file.h"

#include "../../windows/win32_names/windows_names.h"
#include "../text.h"

AppendFile::~AppendFile() {
    if (native >= 0) {
        CloseHandle(reinterpret_cast<HANDLE>(native));
    }
}

bool AppendFile::Open(const std::wstring& path, std::string& problem) {
    // With only the right to append, every write goes to the end, whoever else appends.
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = "error " + std::to_string(GetLastError());
        return false;
    }
    // CreateFileW opens devices and pipes by name too, NUL for one; they are closed again here.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        problem = "not a regular file";
        return false;
    }
    native = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool AppendFile::IsOpen() const {
    return native >= 0;
}

// The line goes out as given, with no line end added.
bool AppendFile::Append(const std::string& line, std::string& problem) {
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
    // When only this flush fails, the line has already been written, so a repeated call would add
    // it twice.
    if (FlushFileBuffers(file) == FALSE) {
        problem = "error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}
