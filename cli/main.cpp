// qvx-flash: flashes a Velkar controller from a terminal, with the real USB device list
// and real serial ports.
#include "../platform/linux/sysfs_usb_devices.h"
#include "../platform/text.h"
#include "FlashCommand.h"

#include <csignal>

int main(int argc, char** argv) {
    // A closed output (a pipe into head) must never end a transfer.
    std::signal(SIGPIPE, SIG_IGN);
    UseUserLocale();
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>("/sys"));
    return RunFlashCommand(argc, argv, stdout, stderr);
}
