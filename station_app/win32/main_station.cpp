// qvx-station on Windows: the system's device list and COM ports; each transfer is run
// by the qvx-flash.exe beside it.
#include "../../platform/services/process.h"
#include "../../platform/services/program_arguments.h"
#include "../CStationApp.h"
#include "../StationResources.h"

int main(int argc, char** argv) {
    static CStationApp app(ProgramArguments(argc, argv), SiblingProgramPath(L"qvx-flash"));
    AfxSetResourceModule(&StationResources());
    return AfxWinMain(argc, argv);
}
