/*
 * Takes file names out of paths and converts wide paths to the system's form and back.
 */
#include "../path_name.h"

#include "../text.h"

#include <cwchar>

const wchar_t* PathFindFileNameW(const wchar_t* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const wchar_t* slash = std::wcsrchr(path, L'/');
    // "/dev/ttyS0" gives "ttyS0"; a path ending in a slash gives an empty name.
    return slash != nullptr ? slash + 1 : path;
}

std::filesystem::path SystemPath(const std::wstring& path) {
    return std::filesystem::path(FileSystemName(path));
}

std::wstring FullPathName(const std::wstring& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(SystemPath(path), error);
    return error ? path : WidenAnsi(full.native());
}
