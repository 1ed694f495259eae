// The serial port on Windows: the system's CreateFileW, GetCommState, SetCommState and
// CloseHandle. WriteFile is the layer's: it writes through the system's, but a write
// that must wait (for an XON, for the line) can be given up (SetWriteWaitCheck).
#pragma once

#include "windows_names.h"

// The system's WriteFile, unchanged for any handle that is not a COM port, for an
// overlapped write, and while the thread has no wait check. On a COM port with a check,
// the write goes out in slices of at most 250 ms (the port's write time-outs, put back
// afterwards); between slices the check is asked, and when it says no the write fails
// with ERROR_OPERATION_ABORTED. *bytesWritten is always the count the driver took.
BOOL LayerWriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
                    OVERLAPPED* overlapped);
#define WriteFile LayerWriteFile
