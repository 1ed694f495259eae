/*
 * Turns the file type that stat reports into one Windows attribute; a null name fails with EINVAL,
 * a failed stat with its own errno as last error.
 */
#include "../file_attributes.h"

#include "../../services/text.h"

#include <cerrno>
#include <sys/stat.h>

DWORD GetFileAttributesW(const wchar_t* fileName) {
    struct stat st {};
    if (fileName == nullptr || ::stat(FileSystemName(fileName).c_str(), &st) != 0) {
        SetLastError(fileName == nullptr ? EINVAL : static_cast<DWORD>(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode)) {
        return FILE_ATTRIBUTE_DIRECTORY;
    }
    return S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
}
