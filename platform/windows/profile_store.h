// Each side's store of the user's settings, under the key SetRegistryKey named and the
// application's name; the framework's rules around it are kept once, in profile.cpp.
#pragma once

#include <optional>
#include <string>

// The value of `entry` in `section`, or nothing when it is not there or cannot be read.
std::optional<std::wstring> ReadProfileEntry(const std::wstring& registryKey,
                                             const wchar_t* section, const wchar_t* entry);

// No entry removes the section, no value removes the entry; false when the store refused.
bool WriteProfileEntry(const std::wstring& registryKey, const wchar_t* section,
                       const wchar_t* entry, const wchar_t* value);
