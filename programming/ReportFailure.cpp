/*
 * Sends the debugger line first, because the message box then blocks.
 */
#include "ReportFailure.h"

#include "../platform/windows/debug_output.h"
#include "../platform/windows/message_box.h"

void ReportFailure(const wchar_t* message) {
    OutputDebugStringW(message);
    AfxMessageBox(message, MB_OK);
}
