// A terminal program on Linux: the real USB device list; its arguments as the bytes
// they are.
#include "../terminal_program.h"

#include "../../windows/linux/sysfs_usb_devices.h"
#include "../text.h"

#include <csignal>

std::vector<std::string> StartTerminalProgram(int argc, char** argv) {
    // A closed output (a pipe into head) must never end a transfer.
    std::signal(SIGPIPE, SIG_IGN);
    UseUserLocale();
    UseUsbDeviceSource(std::make_shared<SysfsUsbDevices>("/sys"));
    return std::vector<std::string>(argv, argv + argc);
}
