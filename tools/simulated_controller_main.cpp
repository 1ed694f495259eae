// The simulated controller as a process, on an existing serial port such as the gadget's
// side of a USB serial link (/dev/ttyGS0). It prints "ready" once it holds the port
// open, then answers one request a line on standard input, until standard input ends:
//   hold            sends XOFF              -> "held"
//   release         sends XON               -> "released"
//   taken           bytes taken so far      -> "taken N"
//   save FILE       writes what it received -> "saved N"
// Usage: simulated-controller DEVICE [BAUD]
//   BAUD: take bytes from the line no faster than this rate (default: at once).
#include "../simulator/SimulatedController.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: simulated-controller DEVICE [BAUD]\n");
        return 2;
    }
    SimulatedController::Options options;
    options.device = argv[1];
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
    std::printf("ready\n");
    std::fflush(stdout);

    for (std::string request; std::getline(std::cin, request);) {
        if (request == "hold") {
            controller.Hold();
            std::printf("held\n");
        } else if (request == "release") {
            controller.Release();
            std::printf("released\n");
        } else if (request == "taken") {
            std::printf("taken %zu\n", controller.BytesTaken());
        } else if (request.rfind("save ", 0) == 0) {
            const std::string received = controller.Received();
            std::ofstream(request.substr(5), std::ios::binary) << received;
            std::printf("saved %zu\n", received.size());
        } else {
            std::printf("unknown request: %s\n", request.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
