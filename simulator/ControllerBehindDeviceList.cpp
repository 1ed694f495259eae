/*
 * The controller is built first, because its port name is known only once its line is open, and
 * the device list needs that name.
 */
#include "ControllerBehindDeviceList.h"

#include "../platform/windows/linux/simulated_usb_devices.h"

#include <memory>

SimulatedController::Options At9600() {
    SimulatedController::Options options;
    options.lineBytesPerSecond = 960;
    // With the default marks, XOFF goes out at 384 bytes held and XON at 128.
    options.receiveBufferBytes = 512;
    return options;
}

ControllerBehindDeviceList::ControllerBehindDeviceList(SimulatedController::Options options,
                                                       const std::vector<UsbDeviceRecord>& before)
    : controller(std::move(options)) {
    std::vector<UsbDeviceRecord> devices = before;
    devices.push_back({L"QVX Bootloader", L"USB Serial Device (" + controller.PortName() + L")"});
    UseUsbDeviceSource(std::make_shared<SimulatedUsbDevices>(std::move(devices)));
}
