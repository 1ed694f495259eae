// Telling that the firmware file on disk no longer holds the bytes the station read: an
// edit of the same size within one tick of the file system's clock, a replacement, a
// removal; and a file left alone is never reported.
#include "../../station/FirmwareChangeWatch.h"
#include "../../platform/services/sha256.h"
#include "../../platform/services/text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Watched {
    fs::path file;
    FirmwareChangeWatch watch;
};

Watched WatchFile(const TempDir& dir, const std::string& name, const std::string& bytes) {
    const fs::path file = dir.Write(name, bytes);
    const std::wstring path = WidenAnsi(file.string());
    return {file, FirmwareChangeWatch(path, *Sha256OfFile(path))};
}

} // namespace

TEST(FirmwareChangeWatch, ASameSizeEditInTheSameTickIsNoticedOnceAndAFileLeftAloneNever) {
    TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string name : {"main.hex", "Übung.HEX", "固件.hex", "🔥fw.hex"}) {
        // Left alone, looked at for a minute: never reported.
        Watched alone = WatchFile(dir, "alone-" + name, ":00000001FF\n");
        for (int second = 0; second < 60; ++second) {
            EXPECT_FALSE(alone.watch.Look(start + second * 1s)) << name << " " << second;
        }
        // Edited after the first look, to the same size, and given back the time of change
        // it had: as the same tick of a coarse clock would leave it.
        Watched edited = WatchFile(dir, name, ":00000001FF\n");
        const fs::file_time_type written = fs::last_write_time(edited.file);
        EXPECT_FALSE(edited.watch.Look(start));
        dir.Write(name, ":00000001FE\n");
        fs::last_write_time(edited.file, written);
        EXPECT_FALSE(edited.watch.Look(start + 999ms)) << "looked at once a second at most";
        EXPECT_TRUE(edited.watch.Look(start + 1s)) << name;
        EXPECT_TRUE(edited.watch.Changed());
        EXPECT_FALSE(edited.watch.Look(start + 2s)) << "said once";
    }
}

TEST(FirmwareChangeWatch, AFileReplacedOrRemovedIsNoticedAtTheNextLook) {
    TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    Watched replaced = WatchFile(dir, "main.hex", ":00000001FF\n");
    EXPECT_FALSE(replaced.watch.Look(start));
    const fs::path next = dir.Write("next.hex", ":0100000000FF\n:00000001FF\n");
    fs::rename(next, replaced.file);
    EXPECT_TRUE(replaced.watch.Look(start + 1s));

    Watched removed = WatchFile(dir, "MAIN.HEX", ":00000001FF\n");
    EXPECT_FALSE(removed.watch.Look(start));
    fs::remove(removed.file);
    EXPECT_TRUE(removed.watch.Look(start + 1s));

    // Put back as it was read: not a change.
    Watched restored = WatchFile(dir, "app.hex", ":00000001FF\n");
    EXPECT_FALSE(restored.watch.Look(start));
    dir.Write("app.hex", ":00000001FF\n");
    EXPECT_FALSE(restored.watch.Look(start + 1s));
}
