/*
 * Judges a path by its file attributes and words the refusals for window and terminal, both built
 * on one shared phrase.
 */
#include "FirmwareFileRefusal.h"

#include "../platform/services/escaped_text.h"
#include "../platform/windows/file_attributes.h"

std::wstring NotAFileReason(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {};
    }
    // Tested before the device bit, so a path that carries both is called a folder.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return L"is a folder, not a file";
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return L"is not a regular file";
    }
    return {};
}

namespace {

constexpr const wchar_t* CannotBeSentWhole = L"cannot be sent whole";

} // namespace

// The reason comes without its closing full stop, which is added here before the line break.
std::wstring UnsendableFileInWindow(const std::wstring& reason) {
    return reason + L".\nThe file " + CannotBeSentWhole + L". Choose another file.";
}

std::wstring UnsendableFileOnTerminal(const std::wstring& reason) {
    return reason + L"; the file " + CannotBeSentWhole;
}

std::wstring FirmwareFileRefusal(const std::wstring& file, const std::wstring& what) {
    // Whoever sent the file chose its name: a line feed in it starts no line here.
    return EscapeControls(file) + L": " + what + L"; choose a firmware file (.hex or .bin)";
}
