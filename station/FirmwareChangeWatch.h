// Whether the firmware file on disk still holds the bytes the station read from it. The
// station goes on sending what it read whatever happens to the file; the operator is
// told, once, that the file has changed, and decides whether to stop and open it again.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class FirmwareChangeWatch {
public:
    // `sha256` is the digest of the bytes read from `path`; an empty path is not watched.
    FirmwareChangeWatch(std::wstring path, std::string sha256);

    // Looks at the file when a second has passed since the last look: its digest is
    // taken again whenever its size or time of change differ from the last look's, and
    // while its time of change is too recent to tell a later write in the same tick of the
    // file system's clock. True once, at the look that finds other bytes there, or no file.
    bool Look(std::chrono::steady_clock::time_point now);
    bool Changed() const { return changed; }

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written;
        std::filesystem::file_time_type taken; // when the stamp was taken
        bool SameFile(const Stamp& other) const {
            return size == other.size && written == other.written;
        }
        // Whether a write after the stamp would change `written`: it was taken later than
        // the coarsest file system's tick (FAT's two seconds) after the file's last write.
        bool Settled() const { return taken - written >= std::chrono::seconds(2); }
    };
    std::optional<Stamp> StampNow() const;

    std::wstring path;
    std::string sha256;
    std::optional<Stamp> lastStamp; // none until the digest was first compared
    std::chrono::steady_clock::time_point lastLook;
    bool looked = false;
    bool changed = false;
};

// What the operator is told when the file has changed, naming the digest that is sent.
std::wstring FirmwareChangedText(const std::string& sha256);
// The same, short enough for the end of a header line that names the file and digest.
std::wstring FirmwareChangedNote();
