// On Windows the installer puts a program's data beside it.
#include "../program_files.h"

#include "../../windows/win32_names/windows_names.h"

// Gives the folder `name` beside the running program, or an empty path when it is not there or
// cannot be looked up.
std::filesystem::path ProgramDataFolder(const std::string& name) {
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer's size means the path was cut off, so the buffer doubles,
        // 260 to 520 and so on, until it fits.
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    const std::filesystem::path candidate = std::filesystem::path(program).parent_path() / name;
    std::error_code error;
    return std::filesystem::is_directory(candidate, error) ? candidate : std::filesystem::path();
}
