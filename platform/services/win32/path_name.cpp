/*
 * Makes system paths from wide text; a path that cannot be made full comes back unchanged.
 */
#include "../path_name.h"

std::filesystem::path SystemPath(const std::wstring& path) {
    return std::filesystem::path(path);
}

std::wstring FullPathName(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    // The first call counts the closing null, the second does not: 5, then 4 for C:\a.
    std::wstring full(length, L'\0');
    const DWORD stored = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (stored == 0 || stored >= length) {
        return path;
    }
    full.resize(stored);
    return full;
}
