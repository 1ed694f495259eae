/*
 * Finds a data folder from the running program's real location: for /usr/bin/x it tries
 * /usr/share/qvx-bootloader/NAME, then /usr/bin/NAME, and returns an empty path if neither is a
 * folder.
 */
#include "../program_files.h"

std::filesystem::path ProgramDataFolder(const std::string& name) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::filesystem::path folder = program.parent_path();
    for (const std::filesystem::path& candidate :
         {folder.parent_path() / "share" / "qvx-bootloader" / name, folder / name}) {
        if (std::filesystem::is_directory(candidate, error)) {
            return candidate;
        }
    }
    return {};
}
