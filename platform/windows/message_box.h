// The framework's message box with an OK button. The window's thread and worker
// threads can both show one; the caller waits until its box is closed.
#pragma once

#include "win_types.h"

#include <functional>
#include <string>

int AfxMessageBox(const wchar_t* text, UINT type = MB_OK);

// While a handler is set, boxes are not shown: the handler receives each text on the
// calling thread and its result is returned. Tests answer boxes this way; the terminal
// front end prints them.
using MessageBoxHandler = std::function<int(const std::wstring& text)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
