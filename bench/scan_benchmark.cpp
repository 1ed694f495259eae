// Scans one firmware file the way "Open File" does and prints the time it took.
// Usage: scan-benchmark FILE
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/services/text.h"
#include "../state/LoaderState.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scan-benchmark FILE\n");
        return 2;
    }
    UseUserLocale();
    // The scan is given no source path of its own, so this must be set before it runs.
    loaderState.FirmwarePath = WidenAnsi(argv[1]);
    const bool copy = IsLineFile(loaderState.FirmwarePath);
    // Choosing the kind of file stays outside the measured time; working out the copy's path falls
    // inside it.
    const auto start = std::chrono::steady_clock::now();
    const std::wstring processor =
        ScanFirmwareFile(copy ? BlockCopyPath(loaderState.FirmwarePath) : L"", copy);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The count printed is one more than the one stored: 599 prints as 600.
    std::printf("records %u, processor %s, %.3f s\n", loaderState.TotalRecords.load() + 1,
                NarrowForLocale(processor).c_str(), seconds);
    return 0;
}
