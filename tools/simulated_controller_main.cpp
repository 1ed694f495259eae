// simulated-controller: the simulated controller as a process of its own, for programs
// that open its port from elsewhere (the Windows programs under Wine).
// Usage: simulated-controller [--paced BUFFER_BYTES] [--hold-after BYTES]
//                             [--release-after-ms MS] RECEIVED_FILE
// Prints the port's device path, then runs until SIGTERM or SIGINT and writes every byte
// it received to RECEIVED_FILE.
#include "../simulator/SimulatedController.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    SimulatedController::Options options;
    long releaseAfterMs = -1;
    int arg = 1;
    for (; arg + 1 < argc; arg += 2) {
        const std::string name = argv[arg];
        if (name == "--paced") {
            options.pacedBufferBytes = std::strtoul(argv[arg + 1], nullptr, 10);
        } else if (name == "--hold-after") {
            options.holdAfterBytes = std::strtoul(argv[arg + 1], nullptr, 10);
        } else if (name == "--release-after-ms") {
            releaseAfterMs = std::strtol(argv[arg + 1], nullptr, 10);
        } else {
            break;
        }
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr,
                     "usage: simulated-controller [--paced BUFFER_BYTES] [--hold-after BYTES] "
                     "[--release-after-ms MS] RECEIVED_FILE\n");
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    SimulatedController controller(options);
    std::printf("%s\n", controller.DevicePath().c_str());
    std::fflush(stdout);
    if (releaseAfterMs >= 0 && options.holdAfterBytes > 0) {
        // Released that long after the hold, as a controller that has caught up.
        std::thread([&controller, &options, releaseAfterMs] {
            if (controller.WaitForBytes(options.holdAfterBytes, std::chrono::minutes(5))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(releaseAfterMs));
                controller.Release();
            }
        }).detach();
    }
    int signal = 0;
    sigwait(&stop, &signal);
    std::ofstream(argv[arg], std::ios::binary) << controller.Received();
    return 0;
}
