/*
 * Computes a file's SHA-256 as lowercase hex, reading it in pieces so that its size does not
 * affect memory use. A file that cannot be opened or read to its end gives no value, never the
 * digest of a part.
 */
#include "../sha256.h"

#include "../text.h"

#include <cerrno>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

namespace {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::wstring& path)
        : fd(::open(FileSystemName(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {}
    ~ReadOnlyFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Copying is ruled out because two objects would close the same descriptor.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd;
};

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: the byte 0xA3 becomes "a3".
        hex += Digits[bytes[i] >> 4];
        hex += Digits[bytes[i] & 0xF];
    }
    return hex;
}

} // namespace

std::optional<std::string> Sha256OfFile(const std::wstring& path) {
    const ReadOnlyFile file(path);
    if (file.fd < 0) {
        return std::nullopt;
    }
    sha256_ctx context;
    sha256_init(&context);
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt; // a folder, or a disk that fails
        }
        // Zero bytes mean the end of the file; an empty file arrives here at once and still gets a
        // digest.
        if (n == 0) {
            break;
        }
        sha256_update(&context, static_cast<std::size_t>(n), chunk);
    }
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    return Hex(digest, sizeof digest);
}
