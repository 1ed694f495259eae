// The loader: the real USB device list and real serial ports.
#include "../platform/windows/linux/sysfs_usb_devices.h"
#include "CQVXBootloaderApp.h"
#include "Resources.h"

CQVXBootloaderApp theApp;

int main(int argc, char** argv) {
    AfxSetResourceModule(&LoaderResources());
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>("/sys"));
    return AfxWinMain(argc, argv);
}
