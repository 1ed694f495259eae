/*
 * Computes a file's SHA-256 as 64 lower-case hex digits, reading in pieces so that the file's size
 * does not matter to memory. Two small owners hold the file and the hash and release them on every
 * way out. Their constructors do not report failure: the caller looks at the handles before use,
 * and any failure ends in nullopt.
 */
#include "../sha256.h"

#include "../../windows/win32_names/windows_names.h"

#include <bcrypt.h>

#include <vector>

namespace {

// The handles BCrypt gives, each closed the moment it is no longer needed.
struct Sha256Hash {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    Sha256Hash() {
        // BCrypt reports failure as a negative status. If either step fails `hash` stays null, so
        // that one field tells whether the object can be used.
        if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) {
            algorithm = nullptr;
        } else if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) < 0) {
            hash = nullptr;
        }
    }
    ~Sha256Hash() {
        // The hash goes before the algorithm it was made from.
        if (hash != nullptr) {
            BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
    Sha256Hash(const Sha256Hash&) = delete;
    Sha256Hash& operator=(const Sha256Hash&) = delete;
};

// Sharing for writing lets a file be read that another program has open to write.
struct ReadOnlyFile {
    HANDLE handle;
    explicit ReadOnlyFile(const std::wstring& path)
        : handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    ~ReadOnlyFile() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
};

} // namespace

std::optional<std::string> Sha256OfFile(const std::wstring& path) {
    const ReadOnlyFile file(path);
    Sha256Hash sha256;
    if (file.handle == INVALID_HANDLE_VALUE || sha256.hash == nullptr) {
        return std::nullopt;
    }
    std::vector<UCHAR> chunk(65536);
    for (;;) {
        DWORD read = 0;
        if (ReadFile(file.handle, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) ==
            FALSE) {
            return std::nullopt; // a folder, or a disk that fails
        }
        // The end of the file. An empty file gets here at once and still has a digest, that of no
        // bytes.
        if (read == 0) {
            break;
        }
        if (BCryptHashData(sha256.hash, chunk.data(), read, 0) < 0) {
            return std::nullopt;
        }
    }
    UCHAR digest[32];
    if (BCryptFinishHash(sha256.hash, digest, sizeof digest, 0) < 0) {
        return std::nullopt;
    }
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (const UCHAR byte : digest) {
        // High half first: 0xA7 gives "a7".
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0xF];
    }
    return hex;
}
