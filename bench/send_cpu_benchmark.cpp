// The processor time the loader uses while "Send to Controller" runs a transfer at 9600
// baud through the real window (offscreen), per minute of transfer. The window's loop
// must sleep between its polls, not spin.
// Usage: send-cpu-benchmark RECORDS
#include "../app/CQVXBootloaderDlg.h"
#include "../app/Resources.h"
#include "../app/resource.h"
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../platform/windows/file_dialog.h"
#include "../platform/windows/message_box.h"
#include "../platform/windows/qt/window_handle.h"
#include "../simulator/ControllerBehindDeviceList.h"
#include "../state/LoaderState.h"
#include "support/IntelHex.h"

#include <QAbstractButton>
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {
// User and system time of all the process's threads, so the simulated controller's work is in it
// until main subtracts that.
double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0, so it ends in the usage message just as a missing,
    // zero or negative count does.
    const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (records <= 0) {
        std::fprintf(stderr, "usage: send-cpu-benchmark RECORDS\n");
        return 2;
    }
    AfxPrepareProcess();
    QApplication app(argc, argv);
    UseLoaderResources();

    const std::string path = (std::filesystem::temp_directory_path() / "send-cpu.hex").string();
    {
        // The inner block closes the stream, so the whole file is written before the window opens
        // it.
        std::ofstream out(path, std::ios::binary);
        out << IntelHexData(static_cast<std::size_t>(records)) << ";PIC18F4550\n";
    }
    ControllerBehindDeviceList listed;
    const SimulatedController& controller = listed.Controller();
    // Answers the file dialog in the user's place; the path is captured by reference and must
    // outlive the dialog's use of it.
    SetFileDialogChooser([&](const FileDialogRequest&) { return std::optional(WidenAnsi(path)); });
    SetMessageBoxHandler([](const std::wstring& text) {
        std::fprintf(stderr, "message: %s\n", NarrowForLocale(text).c_str());
        return IDOK;
    });
    SetDebugOutputHook([](const std::wstring&) {});

    CQVXBootloaderDlg dialog;
    dialog.CreateModeless();
    // Opening the file comes before the first reading, which keeps the scan out of the transfer's
    // figures.
    static_cast<QAbstractButton*>(WidgetOf(*dialog.GetDlgItem(IDC_OPEN_FILE)))->click();

    const double cpuBefore = ProcessCpuSeconds() - controller.CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // The click must return only when the transfer has ended, because the time and processor
    // readings are taken straight after it.
    static_cast<QAbstractButton*>(WidgetOf(*dialog.GetDlgItem(IDC_SEND)))->click();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // If the process goes from 5.0 to 8.0 s and the controller from 1.0 to 2.5 s, cpuBefore is 4.0
    // and the loader used 1.5 s. Over a 60 s transfer that prints as 1.50 s per minute and 2.50 %.
    const double cpu = ProcessCpuSeconds() - controller.CpuSeconds() - cpuBefore;

    std::printf("transfer:             %ld records in %.1f s (%s)\n", records, seconds,
                NarrowForLocale(dialog.GetDlgItem(IDC_STATUS_TEXT)->GetWindowText()).c_str());
    std::printf("loader CPU time:      %.3f s (window thread and worker)\n", cpu);
    std::printf("per minute of transfer: %.2f s of CPU (%.2f %% of one core)\n",
                cpu * 60.0 / seconds, 100.0 * cpu / seconds);
    return 0;
}
