// The serial port as a file, under the Windows communications names, on POSIX termios.
#pragma once

#include "file_attributes.h"
#include "last_error.h"
#include "win_types.h"

#if defined(_WIN32)
// The system's own: the driver does XON/XOFF on sending. Only WriteFile is the layer's,
// so that a waiting write can be given up.
#include "win32_names/serial_port_names.h"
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
// Returns once the whole buffer has left the driver, as a synchronous write to a COM port
// does: on a port whose driver keeps an output queue, when that queue has drained; on a
// pseudo-terminal, which has none that can be seen, it paces itself to the line rate of
// the port's settings and returns once the line has carried what came before this
// buffer. On a port with fOutX, it reads and discards what the other side sends, stops
// after an XOFF and goes on only after an XON. A hang-up fails the write (EIO). A write
// that the driver takes no byte of returns at once with the short count.
BOOL WriteFile(HANDLE port, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               void* overlapped);
// Lets what was written leave the driver, then closes the port. FALSE when the port
// hung up before what was written had surely arrived (it is closed all the same).
BOOL CloseHandle(HANDLE port);
#endif

#include <functional>

// A synchronous write can wait long: for an XON, for the driver's queue. While it
// waits, it wakes at least every 250 ms and asks the calling thread's check whether the
// write is still wanted; when it is not, the write (or the wait at close) ends at once
// and fails with ECANCELED. Set per thread; nullptr waits for as long as it takes.
void SetWriteWaitCheck(std::function<bool()> stillWanted);

// Tests run the line faster than its baud rate: a pseudo-terminal is paced at `scale`
// times its line rate. 1 is the real rate. On Windows, where the driver paces a COM port
// to its own line rate, it does nothing.
void SetLineRateScaleForTesting(double scale);
