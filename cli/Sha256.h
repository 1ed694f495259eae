// The SHA-256 digest, so that a record of a transfer says which firmware a unit got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class Sha256 {
public:
    Sha256();
    void Add(const void* bytes, std::size_t count);
    // The digest in lower-case hexadecimal; ends the computation.
    std::string HexDigest();

private:
    void Block(const std::uint8_t* block);
    std::uint32_t state[8];
    std::uint8_t pending[64];
    std::size_t pendingCount = 0;
    std::uint64_t totalBytes = 0;
};

// The digest of the file's bytes; nothing when it cannot be read whole.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& file);
