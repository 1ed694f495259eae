// What the program links in as its resource module, looked up by both sides.
#pragma once

#include "afxwin.h"

// The dialog template `id` of the resource module; nullptr when there is none.
const DialogTemplate* FindDialogTemplate(UINT id);

// The string `id` of the resource module; FALSE when it has none.
BOOL LoadModuleString(UINT id, std::wstring& text);
