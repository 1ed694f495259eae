// The serial port as a file, under the Windows communications names, on POSIX termios.
#pragma once

#include "last_error.h"
#include "win_types.h"

#if defined(_WIN32)
// The system's own: the driver does XON/XOFF on sending.
#else
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2;
constexpr BYTE ONESTOPBIT = 0, TWOSTOPBITS = 2;

// Opens `\\.\NAME` as /dev/NAME. Share mode 0 opens the port exclusively. A name that
// would leave /dev fails as a missing device does.
HANDLE CreateFileW(const wchar_t* fileName, DWORD desiredAccess, DWORD shareMode,
                   void* securityAttributes, DWORD creationDisposition, DWORD flags,
                   HANDLE templateFile);
BOOL GetCommState(HANDLE port, DCB* settings);
// Applies the speed, raw 8-bit binary mode, the data bits, parity and stop bits, and
// the flow-control characters. XON/XOFF on sending (fOutX) is done by WriteFile itself.
BOOL SetCommState(HANDLE port, const DCB* settings);
// Returns when the whole buffer is written, or on failure. On a port with fOutX, it
// reads and discards what the other side sends, stops after an XOFF and goes on only
// after an XON.
BOOL WriteFile(HANDLE port, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               void* overlapped);
BOOL CloseHandle(HANDLE port);
#endif
