#include "ReportFailure.h"

#include "../platform/debug_output.h"
#include "../platform/message_box.h"

void ReportFailure(const wchar_t* message) {
    OutputDebugStringW(message);
    AfxMessageBox(message, MB_OK);
}
