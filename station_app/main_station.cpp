// qvx-station: the production line's window over the real USB device list; each
// transfer is run by the qvx-flash beside it.
#include "../platform/services/process.h"
#include "../platform/services/program_arguments.h"
#include "../platform/windows/linux/sysfs_usb_devices.h"
#include "CStationApp.h"
#include "StationResources.h"

int main(int argc, char** argv) {
    static CStationApp app(ProgramArguments(argc, argv), SiblingProgramPath(L"qvx-flash"));
    AfxSetResourceModule(&StationResources());
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>("/sys"));
    return AfxWinMain(argc, argv);
}
