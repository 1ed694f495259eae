/*
 * Starts the Qt application and sets its process-wide state: style, font substitutes, organisation
 * name and registered control classes. AfxWinMain prepares the process, constructs the
 * QApplication and only then runs the application object, since RunMessageLoop needs a
 * QApplication to exist.
 */
#include "window_handle.h"

#include "../application_run.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace {
DWORD registeredClasses = 0;
} // namespace

DWORD RegisteredCommonControlClasses() {
    return registeredClasses;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        return FALSE;
    }
    // Classes add up over calls: 0x1 and then 0x4 leave 0x5.
    registeredClasses |= init->dwICC;
    return TRUE;
}

void CMFCVisualManager::SetDefaultManager(RuntimeClassTag manager) {
    if (std::string_view(manager.name) == "CMFCVisualManagerWindows") {
        // A style Qt cannot create comes back null, and the current one stays.
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
            QApplication::setStyle(style);
        }
    }
}

// The organisation name is where Qt keeps settings (profile.cpp names it each time).
void CWinApp::SetRegistryKey(const wchar_t* key) {
    registryKey = key != nullptr ? key : L"";
    QCoreApplication::setOrganizationName(QString::fromStdWString(registryKey));
}

void UseDialogFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Shell Dlg"), QStringLiteral("Liberation Sans"));
}

void RunMessageLoop() {
    QApplication::exec();
}

int AfxWinMain(int argc, char** argv) {
    AfxPrepareProcess();
    // The program reads no command line: Qt is given only the program's name.
    int qtArgc = 1;
    // QApplication keeps referring to qtArgc and qtArgv, so both are declared before it and
    // outlive it.
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("loader"), nullptr};
    QApplication application(qtArgc, qtArgv);
    return RunApplicationObject();
}
