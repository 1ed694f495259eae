#include "../application_run.h"

// The manifest asks for common controls 6, which draw in the system's visual style.
void CMFCVisualManager::SetDefaultManager(RuntimeClassTag /*manager*/) {}

// The key under HKEY_CURRENT_USER\Software where the settings are kept (profile.cpp).
void CWinApp::SetRegistryKey(const wchar_t* key) {
    registryKey = key != nullptr ? key : L"";
}

// Windows has the dialog fonts itself.
void UseDialogFontSubstitutes() {}

void RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int AfxWinMain(int /*argc*/, char** /*argv*/) {
    AfxPrepareProcess();
    return RunApplicationObject();
}
