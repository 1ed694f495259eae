// The loader wired to a simulated controller behind a simulated device list, for trying
// it without hardware: the controller reads at 9600 baud from a small buffer that it
// guards with XON/XOFF, and reboots when the loader closes its port.
#include "../platform/services/linux/end_signals.h"
#include "../platform/services/program_files.h"
#include "../simulator/ControllerBehindDeviceList.h"
#include "../simulator/SampleFolder.h"
#include "CQVXBootloaderApp.h"
#include "Resources.h"

#include <filesystem>

CQVXBootloaderApp theApp;

namespace {

// The file dialog opens on a writable copy of the samples.
SampleFolder sampleFolder;

} // namespace

int main(int argc, char** argv) {
    // Before the controller's and the window's threads start.
    CleanUpOnEndSignals([] { sampleFolder.Remove(); });

    SimulatedController::Options options = At9600();
    options.rebootWhenClosed = true;
    const ControllerBehindDeviceList controller(options, {{L"Hub", std::nullopt}});

    AfxSetResourceModule(&LoaderResources());
    // The file dialog opens on the sample firmware files, in a folder named samples.
    std::error_code ignored;
    if (sampleFolder.CopyFrom(ProgramDataFolder("samples"), "qvx-bootloader-demo")) {
        std::filesystem::current_path(sampleFolder.Path(), ignored);
    }
    return AfxWinMain(argc, argv);
}
