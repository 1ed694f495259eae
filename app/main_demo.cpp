// The loader wired to a simulated controller behind a simulated device list, for trying
// it without hardware: the controller reads at 9600 baud from a small buffer that it
// guards with XON/XOFF, and reboots when the loader closes its port.
#include "../platform/linux/simulated_usb_devices.h"
#include "../simulator/SimulatedController.h"
#include "CQVXBootloaderApp.h"
#include "Resources.h"

#include <filesystem>

CQVXBootloaderApp theApp;

int main(int argc, char** argv) {
    SimulatedController::Options options;
    options.lineBytesPerSecond = 960; // 9600 baud, 8N1
    options.receiveBufferBytes = 512;
    options.rebootWhenClosed = true;
    SimulatedController controller(options);

    AfxSetResourceModule(&LoaderResources());
    UseUsbDeviceSource(std::make_shared<SimulatedUsbDevices>(std::vector<UsbDeviceRecord>{
        {L"Hub", std::nullopt},
        {L"QVX Bootloader", L"USB Serial Device (" + controller.PortName() + L")"},
    }));
    // The file dialog opens on the sample firmware files.
    std::error_code ignored;
    std::filesystem::current_path(VELKAR_SAMPLES_DIR, ignored);
    return AfxWinMain(argc, argv);
}
