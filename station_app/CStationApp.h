// The production line's window as a program: reads its command line, then runs the
// window until it is closed.
#pragma once

#include "../platform/windows/afxwin.h"

#include <string>
#include <vector>

class CStationApp : public CWinApp {
public:
    // `arguments`: the command line (ProgramArguments); `program`: what each transfer
    // runs (qvx-flash beside this program).
    CStationApp(std::vector<std::string> arguments, std::wstring program);
    BOOL InitInstance() override;
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::string> arguments;
    std::wstring program;
    int status = 0;
};
