/*
 * Tells when a file no longer has the digest given at construction. Look drives it: StampNow reads
 * size and times, and the whole file is hashed only when that stamp cannot vouch for the last
 * result. The first mismatch latches `changed`, and later calls return false without touching the
 * disk.
 */
#include "FirmwareChangeWatch.h"

#include "../platform/services/path_name.h"
#include "../platform/services/sha256.h"
#include "../platform/services/text.h"

namespace {

constexpr auto LookInterval = std::chrono::seconds(1);

} // namespace

FirmwareChangeWatch::FirmwareChangeWatch(std::wstring path, std::string sha256)
    : path(std::move(path)), sha256(std::move(sha256)) {}

std::optional<FirmwareChangeWatch::Stamp> FirmwareChangeWatch::StampNow() const {
    std::error_code error;
    const std::filesystem::path file = SystemPath(path);
    Stamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    // Read before the write time, so a write landing between the two makes `written` the later one
    // and Settled false, which forces another digest.
    stamp.taken = std::filesystem::file_time_type::clock::now();
    stamp.written = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    return stamp;
}

bool FirmwareChangeWatch::Look(std::chrono::steady_clock::time_point now) {
    if (path.empty() || changed || (looked && now - lastLook < LookInterval)) {
        return false;
    }
    looked = true;
    lastLook = now;
    const std::optional<Stamp> stamp = StampNow();
    // It is the previous stamp that must be settled, since the last digest belongs to it: taken
    // 0.5 s after a write, it gets the file hashed again even if nothing differs.
    if (stamp && lastStamp && stamp->SameFile(*lastStamp) && lastStamp->Settled()) {
        return false;
    }
    // The stamp is taken before the digest: a change while the digest is taken shows as
    // another stamp at the next look.
    lastStamp = stamp;
    const std::optional<std::string> now256 = stamp ? Sha256OfFile(path) : std::nullopt;
    changed = !now256 || *now256 != sha256;
    return changed;
}

std::wstring FirmwareChangedText(const std::string& sha256) {
    return L"The firmware file has changed on disk since the station read it. Every unit still "
           L"gets the file as it was read (SHA-256 " +
           WidenAnsi(sha256.substr(0, 8)) +
           L"...): to send the new file, stop the station and start it again.";
}

std::wstring FirmwareChangedNote() {
    return L"changed on disk: units still get the file as it was read";
}
