// How AfxWinMain runs the application object, for each side's entry.
#pragma once

#include "afxwin.h"

// Runs the application object's InitInstance, then the message loop when it succeeded,
// and returns the exit code of its ExitInstance; 1 when there is no application object.
int RunApplicationObject();

// Each side's message loop: returns when the program's last window has gone.
void RunMessageLoop();

// The application's name, as the framework takes it: the string AFX_IDS_APP_TITLE, else
// the program's file name without its extension. Settings are kept under it.
std::wstring ApplicationName();
