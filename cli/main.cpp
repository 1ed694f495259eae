// qvx-flash: flashes a Velkar controller from a terminal, with the real USB device list
// and real serial ports.
#include "../platform/linux/sysfs_usb_devices.h"
#include "../platform/text.h"
#include "FlashCommand.h"

int main(int argc, char** argv) {
    UseUserLocale();
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>("/sys"));
    return RunFlashCommand(argc, argv, stdout, stderr);
}
