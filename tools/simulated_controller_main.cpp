// The simulated controller as a process, on an existing serial port such as the gadget's
// side of a USB serial link (/dev/ttyGS0), or with DEVICE "pty" on a pseudo-terminal of
// its own, for programs that open it from elsewhere (the Windows programs under Wine).
// On an existing device, a hang-up (the gadget unbound) opens it again for the next bind.
// It prints "ready" once it holds the port open ("ready PATH" for a pseudo-terminal,
// PATH being the side to open), then answers one request a line on standard input,
// until standard input ends:
//   hold            sends XOFF              -> "held"
//   release         sends XON               -> "released"
//   hold-after N    sends XOFF once N bytes have arrived -> "held", when it has
//   taken           bytes taken so far      -> "taken N"
//   save FILE       writes what it received since the latest bind -> "saved N"
//   binds           binds so far, the current one included -> "binds N"
//   save-binds PATH writes what each bind received to PATH.1 ... PATH.N -> "saved-binds N"
// Usage: simulated-controller DEVICE|pty [BAUD]
//   BAUD: take bytes from the line no faster than this rate (default: at once).
#include "../simulator/SimulatedController.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex replyMutex;

void Reply(const std::string& line) {
    std::lock_guard lock(replyMutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: simulated-controller DEVICE|pty [BAUD]\n");
        return 2;
    }
    SimulatedController::Options options;
    options.device = argv[1];
    const bool ownTerminal = options.device == "pty";
    if (ownTerminal) {
        options.device.clear();
    } else {
        options.reopenAfterHangUp = true;
    }
    if (argc == 3) {
        options.lineBytesPerSecond = std::strtod(argv[2], nullptr) / 10; // 8N1: ten bits a byte
    }
    std::unique_ptr<SimulatedController> started;
    try {
        started = std::make_unique<SimulatedController>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simulated-controller: %s\n", e.what());
        return 1;
    }
    SimulatedController& controller = *started;
    Reply(ownTerminal ? "ready " + controller.DevicePath() : "ready");

    std::atomic<bool> ending{false};
    std::thread holdAfter;
    for (std::string request; std::getline(std::cin, request);) {
        if (request == "hold") {
            controller.Hold();
            Reply("held");
        } else if (request == "release") {
            controller.Release();
            Reply("released");
        } else if (request.rfind("hold-after ", 0) == 0 && !holdAfter.joinable()) {
            const std::size_t count = std::strtoull(request.c_str() + 11, nullptr, 10);
            holdAfter = std::thread([&controller, &ending, count] {
                while (!ending.load()) {
                    if (controller.WaitForBytes(count, std::chrono::milliseconds(100))) {
                        controller.Hold();
                        Reply("held");
                        return;
                    }
                }
            });
        } else if (request == "taken") {
            Reply("taken " + std::to_string(controller.BytesTaken()));
        } else if (request.rfind("save ", 0) == 0) {
            const std::string received = controller.Received();
            std::ofstream(request.substr(5), std::ios::binary) << received;
            Reply("saved " + std::to_string(received.size()));
        } else if (request == "binds") {
            Reply("binds " + std::to_string(controller.ReceivedByBind().size()));
        } else if (request.rfind("save-binds ", 0) == 0) {
            const std::vector<std::string> binds = controller.ReceivedByBind();
            for (std::size_t i = 0; i < binds.size(); ++i) {
                std::ofstream(request.substr(11) + "." + std::to_string(i + 1), std::ios::binary)
                    << binds[i];
            }
            Reply("saved-binds " + std::to_string(binds.size()));
        } else {
            Reply("unknown request: " + request);
        }
    }
    ending.store(true);
    if (holdAfter.joinable()) {
        holdAfter.join();
    }
    return 0;
}
