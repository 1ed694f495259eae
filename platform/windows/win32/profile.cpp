// The user's settings where the framework keeps them once SetRegistryKey has named the
// key: HKEY_CURRENT_USER\Software\<registry key>\<application name>\<section>, one REG_SZ
// value per entry. The application name is the framework's too (ApplicationName): the
// string AFX_IDS_APP_TITLE, else the program's file name without ".exe".
#include "../application_run.h"
#include "../profile_store.h"

#include <vector>

namespace {

// Registry key "Key", application "App" and section "Window" give Software\Key\App\Window.
std::wstring SectionKey(const std::wstring& registryKey, const wchar_t* section) {
    return L"Software\\" + registryKey + L"\\" + ApplicationName() + L"\\" + section;
}

} // namespace

std::optional<std::wstring> ReadProfileEntry(const std::wstring& registryKey,
                                             const wchar_t* section, const wchar_t* entry) {
    const std::wstring key = SectionKey(registryKey, section);
    DWORD bytes = 0;
    // The first call has no buffer and only asks for the size. A missing value, or one that is not
    // REG_SZ, ends here with no result.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), entry, RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One spare character is added: if 8 bytes are reported for "abc" and its NUL, the buffer gets
    // 5 characters, or 10 bytes. A value that has outgrown it by the second call counts as
    // unreadable.
    std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), entry, RRF_RT_REG_SZ, nullptr, value.data(),
                     &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value.data());
}

bool WriteProfileEntry(const std::wstring& registryKey, const wchar_t* section,
                       const wchar_t* entry, const wchar_t* value) {
    // A null entry deletes the whole section with its subkeys and ignores the value; a section
    // that doesn't exist counts as success.
    if (entry == nullptr) {
        const LSTATUS status =
            RegDeleteTreeW(HKEY_CURRENT_USER, SectionKey(registryKey, section).c_str());
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    HKEY key = nullptr;
    // Opens the section or creates it with any missing parents, even when a value is only to be
    // deleted.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SectionKey(registryKey, section).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status;
    if (value == nullptr) {
        status = RegDeleteValueW(key, entry);
        // Deleting an entry that isn't there already has the wanted outcome.
        if (status == ERROR_FILE_NOT_FOUND) {
            status = ERROR_SUCCESS;
        }
    } else {
        const std::wstring text = value;
        // The size is in bytes and includes the NUL: "abc" takes 8. An empty string is thus stored
        // as 2 bytes, distinct from a null value, which deletes the entry.
        status = RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}
