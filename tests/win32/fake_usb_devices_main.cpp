// Plugs fake USB devices in and out from outside a running program: writes the devices
// given, in this order, in place of the fake ones there; with none, removes them all.
// A device's USB serial number is its place in the list, counted from 1, unless given;
// it has a location (a USB port) only when one is given.
// Usage: fake-usb-devices [[--serial S] [--location L] DESCRIPTION FRIENDLY_NAME]...
#include "../../platform/services/text.h"
#include "FakeUsbDevices.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    std::vector<FakeDevice> devices;
    FakeDevice next;
    for (int i = 1; i < argc; ++i) {
        const bool option =
            std::strcmp(argv[i], "--serial") == 0 || std::strcmp(argv[i], "--location") == 0;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: fake-usb-devices [[--serial S] [--location L] "
                                 "DESCRIPTION FRIENDLY_NAME]...\n");
            return 2;
        }
        if (option && std::strcmp(argv[i], "--serial") == 0) {
            next.serialNumber = WidenAnsi(argv[++i]);
        } else if (option) {
            next.location = WidenAnsi(argv[++i]);
        } else {
            next.description = WidenAnsi(argv[i]);
            next.friendlyName = WidenAnsi(argv[++i]);
            devices.push_back(next);
            next = FakeDevice();
        }
    }
    WriteFakeDevices(devices);
    return 0;
}
