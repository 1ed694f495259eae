// The SHA-256 digest of a file, so that a record of a transfer says which firmware a
// unit got. Each side hands the work to the system's own well-kept implementation.
#pragma once

#include <optional>
#include <string>

// The digest of the file's bytes in lower-case hexadecimal; nothing when the file
// cannot be read whole.
std::optional<std::string> Sha256OfFile(const std::wstring& path);
