// On Linux a system sound is the freedesktop theme's sound of the same meaning, played
// by the desktop's player found on $PATH; without a player nothing is played.
#include "../../platform/windows/sound.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Environment variable `name` holds only `folder` while it lives.
class OnlyFolder {
public:
    OnlyFolder(const char* name, const std::filesystem::path& folder) : name(name) {
        // The value is copied before setenv, which may invalidate the pointer getenv returned.
        const char* value = std::getenv(name);
        saved = value != nullptr ? value : "";
        ::setenv(name, folder.c_str(), 1);
    }
    // Two of these on the same variable nest: the later one goes first and puts back the earlier
    // one's folder, then that one puts back the original.
    ~OnlyFolder() { ::setenv(name, saved.c_str(), 1); }

private:
    const char* name;
    std::string saved;
};

// A player `program` that notes its arguments, one a line, in `heard`.
void WriteListeningPlayer(const TempDir& bin, const std::filesystem::path& heard,
                          const std::string& program = "canberra-gtk-play") {
    // The arguments go to a .part file that is then renamed, so a test waiting for `heard` to
    // exist never reads it half written. mv needs its full path because $PATH holds only the
    // test's folder.
    const std::filesystem::path player = bin.Write(
        program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + heard.string() + ".part'\n/bin/mv '" +
                     heard.string() + ".part' '" + heard.string() + "'\n");
    std::filesystem::permissions(player, std::filesystem::perms::owner_all);
}

} // namespace

TEST(SoundPlayer, EachSystemSoundPlaysItsThemeSoundWithoutWaiting) {
    struct Case {
        const wchar_t* alias;
        const char* themeSound;
    };
    const Case cases[] = {
        {L"SystemAsterisk", "complete"},
        {L"SystemHand", "dialog-error"},
        {L"SystemExclamation", "dialog-warning"},
    };
    for (const Case& c : cases) {
        TempDir bin;
        const std::filesystem::path heard = bin.path() / "heard";
        WriteListeningPlayer(bin, heard);
        // Each case has its own folder, so the file an earlier sound left cannot end this wait.
        OnlyFolder path("PATH", bin.path());
        EXPECT_TRUE(PlaySystemSound(c.alias)) << c.themeSound;
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(heard); })) << c.themeSound;
        // For SystemHand this is "-i\ndialog-error\n": two arguments, one a line.
        EXPECT_EQ(ReadBytes(heard), std::string("-i\n") + c.themeSound + "\n");
    }
}

TEST(SoundPlayer, WithoutAPlayerOrForAnUnknownSoundNothingIsPlayed) {
    TempDir empty;
    OnlyFolder path("PATH", empty.path());
    EXPECT_FALSE(PlaySystemSound(L"SystemAsterisk"));

    TempDir bin;
    const std::filesystem::path heard = bin.path() / "heard";
    WriteListeningPlayer(bin, heard);
    // A player can be found from here on, so the refusals below come from the request itself.
    OnlyFolder withPlayer("PATH", bin.path());
    EXPECT_FALSE(PlaySystemSound(L"NoSuchSound"));
    EXPECT_FALSE(PlaySoundW(L"SystemAsterisk", nullptr, SND_ASYNC)) << "only aliases are known";
}

TEST(SoundPlayer, WithoutTheDesktopsPlayerPulseAudioPlaysTheThemesFile) {
    TempDir bin;
    const std::filesystem::path heard = bin.path() / "heard";
    WriteListeningPlayer(bin, heard, "paplay");
    TempDir data;
    // The folder name has spaces and non-ASCII letters. A path split at a space would reach the
    // player as several lines.
    const std::filesystem::path file =
        data.Write("Müller 张伟 🙂/sounds/freedesktop/stereo/dialog-error.oga", "OggS");
    OnlyFolder path("PATH", bin.path());
    // Four steps up from dialog-error.oga pass stereo, freedesktop and sounds and end at the data
    // folder.
    OnlyFolder dataFolders("XDG_DATA_DIRS",
                           file.parent_path().parent_path().parent_path().parent_path());

    EXPECT_FALSE(PlaySystemSound(L"SystemAsterisk")) << "the theme has no such file here";
    EXPECT_TRUE(PlaySystemSound(L"SystemHand"));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(heard); }));
    EXPECT_EQ(ReadBytes(heard), file.string() + "\n");
}
