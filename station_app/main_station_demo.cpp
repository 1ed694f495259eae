// qvx-station-demo [FILE] [--log PATH]: the production line's window without hardware.
// Four simulated controllers come and go in a simulated USB device list on a timeline
// that shows every state of a tile within a minute, over and over; each transfer is run
// by the real qvx-flash beside this program. Without FILE, it sends the sample firmware
// that the loader's demo opens.
#include "../platform/services/linux/end_signals.h"
#include "../platform/services/process.h"
#include "../platform/services/program_arguments.h"
#include "../platform/services/program_files.h"
#include "../platform/windows/linux/simulated_usb_devices.h"
#include "../simulator/SampleFolder.h"
#include "CStationApp.h"
#include "StationCommandLine.h"
#include "StationDemoTimeline.h"
#include "StationResources.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

namespace {

SampleFolder sampleFolder;

bool Given(const std::vector<std::string>& arguments, const std::string& option) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [&](const std::string& a) { return a.starts_with(option); });
}

} // namespace

int main(int argc, char** argv) {
    // Before the controllers' and the window's threads start.
    CleanUpOnEndSignals([] { sampleFolder.Remove(); });

    std::vector<std::string> arguments = ProgramArguments(argc, argv);
    const StationCommandLine commandLine = ReadStationCommandLine(arguments);
    std::string file = commandLine.options.file;
    // A writable copy of the samples: reading a file writes its block copy beside it.
    if (commandLine.start && file.empty() &&
        sampleFolder.CopyFrom(ProgramDataFolder("samples"), "qvx-station-demo")) {
        file = (sampleFolder.Path() / "demo.hex").string();
        arguments.push_back(file);
    }
    // The simulated units do not reboot; the timeline plugs A in again after this.
    if (!Given(arguments, "--reboot-window")) {
        arguments.push_back("--reboot-window");
        arguments.push_back(std::to_string(StationDemoTimeline::RebootWindowSeconds));
    }

    const auto devices = std::make_shared<SimulatedUsbDevices>();
    UseUsbDeviceSource(devices);
    std::optional<StationDemoTimeline> timeline;
    std::error_code unknown;
    const auto fileBytes = file.empty() ? 0 : std::filesystem::file_size(file, unknown);
    if (commandLine.start && !unknown && fileBytes > 0) {
        timeline.emplace(StationDemoTimeline::Setup{devices, fileBytes, false});
    }

    static CStationApp app(arguments, SiblingProgramPath(L"qvx-flash"));
    AfxSetResourceModule(&StationResources());
    return AfxWinMain(argc, argv);
}
