// The loader wired to a simulated device list, for trying it without a controller.
#include "../platform/simulated_usb_devices.h"
#include "CQVXBootloaderApp.h"
#include "Resources.h"

CQVXBootloaderApp theApp;

int main(int argc, char** argv) {
    AfxSetResourceModule(&LoaderResources());
    UseUsbDeviceSource(std::make_shared<SimulatedUsbDevices>(std::vector<UsbDeviceRecord>{
        {L"QVX Bootloader", L"USB Serial Device (ttyACM0)"},
    }));
    return AfxWinMain(argc, argv);
}
