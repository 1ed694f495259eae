// The controller as the loader meets it without hardware: a simulated controller's
// bootloader at the end of a 9600-baud line, shown in a simulated USB device list as the
// bootloader's serial port. The demo, the offscreen pictures and the benchmarks use it.
#pragma once

#include "../platform/windows/setupapi.h"
#include "SimulatedController.h"

#include <vector>

// The line of a real controller: 9600 baud, 8N1 (ten bits a byte), into a 512-byte
// receive buffer that the controller guards with XON/XOFF.
SimulatedController::Options At9600();

class ControllerBehindDeviceList {
public:
    // The device list that the loader reads from now on holds `before`, then the
    // controller.
    explicit ControllerBehindDeviceList(SimulatedController::Options options = At9600(),
                                        const std::vector<UsbDeviceRecord>& before = {});

    SimulatedController& Controller() { return controller; }

private:
    SimulatedController controller;
};
