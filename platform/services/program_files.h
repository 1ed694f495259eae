// Files that come with the program, found at run time from where the program is.
#pragma once

#include <filesystem>
#include <string>

// The folder NAME of the program's data: `../share/qvx-bootloader/NAME` from the folder
// of the running program when installed (/usr/bin -> /usr/share/qvx-bootloader), else
// NAME beside the program, as a build tree has it. Empty when neither exists.
std::filesystem::path ProgramDataFolder(const std::string& name);
