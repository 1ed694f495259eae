/*
 * Returns a pointer into the caller's path, just after its last '/'.
 */
#include "../path_name.h"

#include <cwchar>

const wchar_t* PathFindFileNameW(const wchar_t* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const wchar_t* slash = std::wcsrchr(path, L'/');
    return slash != nullptr ? slash + 1 : path;
}
