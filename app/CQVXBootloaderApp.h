// The application object: starts the user interface and runs the main dialog.
#pragma once

#include "../platform/windows/afxwin.h"

class CQVXBootloaderApp : public CWinApp {
public:
    CQVXBootloaderApp();
    ~CQVXBootloaderApp() override;
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
