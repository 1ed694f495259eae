// The application object and its run, the same on both sides; each side's
// application.cpp starts its user interface and runs its message loop.
#include "application_run.h"

#include "../services/process.h"
#include "../services/text.h"

#include <filesystem>

namespace {
CWinApp* theApplication = nullptr;
} // namespace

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

void CWinApp::OnHelp() {}

std::wstring ApplicationName() {
    std::wstring title;
    if (LoadStringW(AFX_IDS_APP_TITLE, title) != FALSE && !title.empty()) {
        return title;
    }
    return std::filesystem::path(OwnProgramPath()).stem().wstring();
}

void ControlBarCleanUp() {}

void AfxPrepareProcess() {
    UseUserLocale();
    UseDialogFontSubstitutes();
}

int RunApplicationObject() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    if (app->InitInstance() != FALSE) {
        RunMessageLoop();
    }
    return app->ExitInstance();
}
