// Which dialog is the program's main window when the application object names none:
// the first one created, until it is destroyed. Each side tells of its dialogs here.
#pragma once

#include "afxwin.h"

void NoteDialogCreated(CWnd* dialog);
void NoteDialogDestroyed(CWnd* dialog);
