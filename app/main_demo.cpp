// The loader wired to a simulated controller behind a simulated device list, for trying
// it without hardware: the controller reads at 9600 baud from a small buffer that it
// guards with XON/XOFF, and reboots when the loader closes its port.
#include "../platform/services/linux/end_signals.h"
#include "../platform/services/program_files.h"
#include "../simulator/ControllerBehindDeviceList.h"
#include "CQVXBootloaderApp.h"
#include "Resources.h"

#include <filesystem>
#include <mutex>
#include <random>

CQVXBootloaderApp theApp;

namespace {

// A copy of the sample firmware files, `samples/` in a fresh temporary folder named for
// the demo, so that the block copy that "Open File" writes beside demo.hex has somewhere
// to go even when the samples are installed read-only. Removed at exit ("Exit" ends with
// exit(0), which runs the destructors of static objects) and on the signals that end a
// program on a desktop.
class SampleFolder {
public:
    bool CopyFrom(const std::filesystem::path& samples) {
        std::error_code error;
        const auto name = "qvx-bootloader-demo-" + std::to_string(std::random_device{}());
        const std::filesystem::path created = std::filesystem::temp_directory_path(error) / name;
        if (error || !std::filesystem::create_directory(created, error)) {
            return false;
        }
        {
            // The signal thread may remove the folder at any moment.
            std::lock_guard lock(mutex);
            folder = created;
        }
        std::filesystem::copy(samples, Path(), error);
        return !error;
    }
    std::filesystem::path Path() {
        std::lock_guard lock(mutex);
        return folder / "samples";
    }
    void Remove() {
        std::lock_guard lock(mutex);
        std::error_code ignored;
        if (!folder.empty()) {
            std::filesystem::remove_all(folder, ignored);
            folder.clear();
        }
    }
    ~SampleFolder() { Remove(); }

private:
    std::mutex mutex;
    std::filesystem::path folder;
};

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
    if (sampleFolder.CopyFrom(ProgramDataFolder("samples"))) {
        std::filesystem::current_path(sampleFolder.Path(), ignored);
    }
    return AfxWinMain(argc, argv);
}
