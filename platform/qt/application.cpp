/*
 * Runs the program's CWinApp on top of Qt. Constructing a CWinApp records it in theApplication,
 * and AfxWinMain later fetches it from there, so the object must exist before AfxWinMain is
 * entered, as a global one does. AfxWinMain sets up the locale and font substitutes, creates the
 * QApplication, and then takes the object through InitInstance, the event loop and ExitInstance.
 */
#include "window_handle.h"

#include "../text.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace {
CWinApp* theApplication = nullptr;
DWORD registeredClasses = 0;
} // namespace

DWORD RegisteredCommonControlClasses() {
    return registeredClasses;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        return FALSE;
    }
    // Classes add up over calls; a later call does not drop earlier ones.
    registeredClasses |= init->dwICC;
    return TRUE;
}

void CMFCVisualManager::SetDefaultManager(RuntimeClassTag manager) {
    if (std::string_view(manager.name) == "CMFCVisualManagerWindows") {
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
            QApplication::setStyle(style);
        }
    }
}

void ControlBarCleanUp() {}

CWinApp::CWinApp() {
    theApplication = this;
}

CWinApp::~CWinApp() {
    // An object that is no longer the registered one leaves the newer registration alone.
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

// The organisation name is where Qt would keep settings; the loader stores none.
void CWinApp::SetRegistryKey(const wchar_t* key) {
    registryKey = key != nullptr ? key : L"";
    QCoreApplication::setOrganizationName(QString::fromStdWString(registryKey));
}

void CWinApp::OnHelp() {}

void UseDialogFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Shell Dlg"), QStringLiteral("Liberation Sans"));
}

void AfxPrepareProcess() {
    UseUserLocale();
    UseDialogFontSubstitutes();
}

int AfxWinMain(int argc, char** argv) {
    AfxPrepareProcess();
    // The program reads no command line: Qt is given only the program's name.
    int qtArgc = 1;
    // QApplication keeps references to qtArgc and qtArgv, so both must outlive it.
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("loader"), nullptr};
    QApplication application(qtArgc, qtArgv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    // FALSE skips the event loop, yet ExitInstance still runs and supplies the exit code.
    if (app->InitInstance() != FALSE) {
        QApplication::exec();
    }
    return app->ExitInstance();
}
