// The system's sounds on Linux: the freedesktop sound theme's event sounds, played by
// the desktop's event sound player (canberra-gtk-play, which follows the user's theme
// and the desktop's "event sounds" switch), else by PulseAudio's paplay from the
// freedesktop theme's files. Neither is needed: without them, or without a sound
// server, nothing is heard and nothing is said.
#include "../sound.h"
#include "../../services/process.h"
#include "../../services/text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The theme's sound of the same meaning as each Windows system sound.
const std::map<std::wstring, std::string> ThemeSounds = {
    {L"SystemAsterisk", "complete"},
    {L"SystemHand", "dialog-error"},
    {L"SystemExclamation", "dialog-warning"},
    {L"SystemDefault", "bell"},
};

// The folders listed in environment variable `variable`, or in `fallback` when it is
// unset or empty.
std::vector<std::filesystem::path> Folders(const char* variable, const std::string& fallback) {
    const char* value = std::getenv(variable);
    const std::string list = value != nullptr && *value != '\0' ? value : fallback;
    std::vector<std::filesystem::path> folders;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) {
            folders.emplace_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return folders;
}

// `name` in the folders of $PATH; empty when it is in none.
std::filesystem::path FindProgram(const std::string& name) {
    for (const std::filesystem::path& folder : Folders("PATH", "/usr/bin:/bin")) {
        if (::access((folder / name).c_str(), X_OK) == 0) {
            return folder / name;
        }
    }
    return {};
}

// The freedesktop theme's file of sound `name`, in the first data folder
// ($XDG_DATA_DIRS) that has it; empty when the theme is not installed.
std::filesystem::path ThemeFile(const std::string& name) {
    for (const std::filesystem::path& folder :
         Folders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        const std::filesystem::path file =
            folder / "sounds" / "freedesktop" / "stereo" / (name + ".oga");
        if (std::filesystem::exists(file)) {
            return file;
        }
    }
    return {};
}

// The player's command for theme sound `name`; empty when nothing can play it. Paths
// are the system's bytes, kept whole in wide text by WidenAnsi.
std::vector<std::wstring> PlayerCommand(const std::string& name) {
    const std::filesystem::path canberra = FindProgram("canberra-gtk-play");
    if (!canberra.empty()) {
        return {WidenAnsi(canberra.native()), L"canberra-gtk-play", L"-i", WidenAnsi(name)};
    }
    const std::filesystem::path file = ThemeFile(name);
    const std::filesystem::path paplay = FindProgram("paplay");
    if (!paplay.empty() && !file.empty()) {
        return {WidenAnsi(paplay.native()), L"paplay", WidenAnsi(file.native())};
    }
    return {};
}

// What the player says (one line when there is no sound server) stays in its pipes,
// which hold far more.
std::shared_ptr<ChildProcess> StartPlayer(const std::vector<std::wstring>& command) {
    std::string problem;
    return StartChildProcess(
        command.front(), std::vector<std::wstring>(command.begin() + 1, command.end()), problem);
}

} // namespace

BOOL PlaySoundW(const wchar_t* sound, HMODULE /*module*/, DWORD flags) {
    if (sound == nullptr || (flags & SND_ALIAS) == 0) {
        return FALSE;
    }
    const auto it = ThemeSounds.find(sound);
    if (it == ThemeSounds.end()) {
        return FALSE;
    }
    const std::vector<std::wstring> command = PlayerCommand(it->second);
    if (command.empty()) {
        return FALSE;
    }
    const std::shared_ptr<ChildProcess> player = StartPlayer(command);
    if (!player) {
        return FALSE;
    }
    if ((flags & SND_ASYNC) != 0) {
        // Collected by a thread of its own when it ends, so that it leaves no zombie.
        std::thread([player] { player->Wait(); }).detach();
        return TRUE;
    }
    return player->Wait() == 0 ? TRUE : FALSE;
}
