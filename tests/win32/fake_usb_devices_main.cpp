// Plugs fake USB devices in and out from outside a running program: writes the devices
// given, in this order, in place of the fake ones there; with none, removes them all.
// A device's USB serial number is its place in the list, counted from 1.
// Usage: fake-usb-devices [DESCRIPTION FRIENDLY_NAME]...
#include "../../platform/text.h"
#include "FakeUsbDevices.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc % 2 != 1) {
        std::fprintf(stderr, "usage: fake-usb-devices [DESCRIPTION FRIENDLY_NAME]...\n");
        return 2;
    }
    std::vector<FakeDevice> devices;
    for (int i = 1; i + 1 < argc; i += 2) {
        devices.push_back({WidenAnsi(argv[i]), WidenAnsi(argv[i + 1])});
    }
    WriteFakeDevices(devices);
    return 0;
}
