#include "../afxwin.h"
#include "../text.h"

namespace {
CWinApp* theApplication = nullptr;
} // namespace

// The manifest asks for common controls 6, which draw in the system's visual style.
void CMFCVisualManager::SetDefaultManager(RuntimeClassTag /*manager*/) {}

void ControlBarCleanUp() {}

CWinApp::CWinApp() {
    theApplication = this;
}

CWinApp::~CWinApp() {
    if (theApplication == this) {
        theApplication = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return theApplication;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

// The loader stores no settings, so nothing is written under the key.
void CWinApp::SetRegistryKey(const wchar_t* key) {
    registryKey = key != nullptr ? key : L"";
}

void CWinApp::OnHelp() {}

// Windows has the dialog fonts itself.
void UseDialogFontSubstitutes() {}

void AfxPrepareProcess() {
    UseUserLocale();
}

int AfxWinMain(int /*argc*/, char** /*argv*/) {
    AfxPrepareProcess();
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    if (app->InitInstance() != FALSE) {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return app->ExitInstance();
}
