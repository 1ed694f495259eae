#include "FirmwareFileRefusal.h"

#include "../platform/file_attributes.h"

std::wstring NotAFileReason(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return L"is a folder, not a file";
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return L"is not a regular file";
    }
    return {};
}

std::wstring FirmwareFileRefusal(const std::wstring& file, const std::wstring& what) {
    return file + L": " + what + L"; choose a firmware file (.hex or .bin)";
}
