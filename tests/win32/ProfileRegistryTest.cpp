// On Windows the settings are where the framework keeps them: REG_SZ values under
// HKEY_CURRENT_USER\Software\<registry key>\<application's title>\<section>.
#include "../platform/MessageWindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The REG_SZ value `name` of HKCU\<key>, or "(none)".
std::wstring RegistryText(const std::wstring& key, const std::wstring& name) {
    wchar_t text[256] = {};
    DWORD bytes = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, text,
                     &bytes) != ERROR_SUCCESS) {
        return L"(none)";
    }
    return text;
}

} // namespace

TEST(ProfileRegistry, AnEntryIsAStringValueUnderTheKeyTheTitleAndTheSection) {
    const ResourceModule* previous = AfxGetResourceModule();
    AfxSetResourceModule(&MessageWindowResources(L"Prüfstand 张伟"));
    const std::wstring application = L"Software\\Velkar Corporation-Bootloader\\Prüfstand 张伟";
    {
        CWinApp app;
        app.SetRegistryKey(L"Velkar Corporation-Bootloader");
        EXPECT_TRUE(app.WriteProfileStringW(L"Station 🔧", L"Operator 🙂", L"Müller"));
    }
    EXPECT_EQ(RegistryText(application + L"\\Station 🔧", L"Operator 🙂"), L"Müller");

    // What the system's own tools put there is read back.
    RegSetKeyValueW(HKEY_CURRENT_USER, (application + L"\\Station 🔧").c_str(), L"Shift", REG_SZ,
                    L"早班", sizeof L"早班");
    {
        CWinApp app;
        app.SetRegistryKey(L"Velkar Corporation-Bootloader");
        EXPECT_EQ(app.GetProfileStringW(L"Station 🔧", L"Shift"), L"早班");
    }
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velkar Corporation-Bootloader"),
              ERROR_SUCCESS);
    AfxSetResourceModule(previous);
}
