// The user's settings as the framework hands them out, the same for every side: before
// SetRegistryKey nothing is kept, and a read without a section or an entry gives the
// default. Each side's store (profile_store.h) does the rest.
#include "afxwin.h"
#include "profile_store.h"

std::wstring CWinApp::GetProfileStringW(const wchar_t* section, const wchar_t* entry,
                                        const wchar_t* defaultValue) {
    const std::wstring fallback = defaultValue != nullptr ? defaultValue : L"";
    if (registryKey.empty() || section == nullptr || entry == nullptr) {
        return fallback;
    }
    return ReadProfileEntry(registryKey, section, entry).value_or(fallback);
}

// As the framework does: no entry removes the section, no value removes the entry.
BOOL CWinApp::WriteProfileStringW(const wchar_t* section, const wchar_t* entry,
                                  const wchar_t* value) {
    if (registryKey.empty() || section == nullptr) {
        return FALSE;
    }
    return WriteProfileEntry(registryKey, section, entry, value) ? TRUE : FALSE;
}
