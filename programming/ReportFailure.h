// Reports an error as the loader does everywhere: to the debugger output, then in a
// message box with an OK button that the calling thread waits on.
#pragma once

void ReportFailure(const wchar_t* message);
