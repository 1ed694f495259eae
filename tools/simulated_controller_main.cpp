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
#include <optional>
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

struct Arguments {
    SimulatedController::Options options;
    bool ownTerminal = false;
};

std::optional<Arguments> ReadArguments(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        return std::nullopt;
    }
    Arguments arguments;
    arguments.options.device = argv[1];
    arguments.ownTerminal = arguments.options.device == "pty";
    if (arguments.ownTerminal) {
        arguments.options.device.clear();
    } else {
        arguments.options.reopenAfterHangUp = true;
    }
    if (argc == 3) {
        // 8N1: ten bits a byte.
        arguments.options.lineBytesPerSecond = std::strtod(argv[2], nullptr) / 10;
    }
    return arguments;
}

// What the requests share: the controller, and the one watch that "hold-after" starts.
struct Session {
    explicit Session(SimulatedController& served) : controller(served) {}
    SimulatedController& controller;
    std::atomic<bool> ending{false};
    std::thread holdAfter;
};

// Each answers its request and says whether it took it; `argument` is what follows the
// request's name and a space.
bool Hold(Session& session, const std::string&) {
    session.controller.Hold();
    Reply("held");
    return true;
}

bool Release(Session& session, const std::string&) {
    session.controller.Release();
    Reply("released");
    return true;
}

// One watch at a time: a second request while it runs is not taken.
bool HoldAfter(Session& session, const std::string& argument) {
    if (session.holdAfter.joinable()) {
        return false;
    }
    const std::size_t count = std::strtoull(argument.c_str(), nullptr, 10);
    session.holdAfter = std::thread([&session, count] {
        while (!session.ending.load()) {
            if (session.controller.WaitForBytes(count, std::chrono::milliseconds(100))) {
                session.controller.Hold();
                Reply("held");
                return;
            }
        }
    });
    return true;
}

bool Taken(Session& session, const std::string&) {
    Reply("taken " + std::to_string(session.controller.BytesTaken()));
    return true;
}

bool Save(Session& session, const std::string& path) {
    const std::string received = session.controller.Received();
    std::ofstream(path, std::ios::binary) << received;
    Reply("saved " + std::to_string(received.size()));
    return true;
}

bool Binds(Session& session, const std::string&) {
    Reply("binds " + std::to_string(session.controller.ReceivedByBind().size()));
    return true;
}

bool SaveBinds(Session& session, const std::string& path) {
    const std::vector<std::string> binds = session.controller.ReceivedByBind();
    for (std::size_t i = 0; i < binds.size(); ++i) {
        std::ofstream(path + "." + std::to_string(i + 1), std::ios::binary) << binds[i];
    }
    Reply("saved-binds " + std::to_string(binds.size()));
    return true;
}

struct Request {
    const char* name;
    bool takesArgument; // the name, a space, then the argument
    bool (*answer)(Session&, const std::string& argument);
};

constexpr Request Requests[] = {
    {"hold", false, Hold},           {"release", false, Release}, {"hold-after", true, HoldAfter},
    {"taken", false, Taken},         {"save", true, Save},        {"binds", false, Binds},
    {"save-binds", true, SaveBinds},
};

void Answer(Session& session, const std::string& line) {
    for (const Request& request : Requests) {
        const std::string name = request.name;
        if (!request.takesArgument && line == name && request.answer(session, "")) {
            return;
        }
        if (request.takesArgument && line.rfind(name + " ", 0) == 0 &&
            request.answer(session, line.substr(name.size() + 1))) {
            return;
        }
    }
    Reply("unknown request: " + line);
}

void AnswerRequests(SimulatedController& controller) {
    Session session{controller};
    for (std::string line; std::getline(std::cin, line);) {
        Answer(session, line);
    }
    session.ending.store(true);
    if (session.holdAfter.joinable()) {
        session.holdAfter.join();
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = ReadArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: simulated-controller DEVICE|pty [BAUD]\n");
        return 2;
    }
    std::unique_ptr<SimulatedController> controller;
    try {
        controller = std::make_unique<SimulatedController>(arguments->options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simulated-controller: %s\n", e.what());
        return 1;
    }
    Reply(arguments->ownTerminal ? "ready " + controller->DevicePath() : "ready");
    AnswerRequests(*controller);
    // Everything worth keeping was asked for while the input was open. Over a USB gadget
    // that has gone away the reader's last close has been seen to hang, so the process
    // ends here and lets the system close the port.
    std::fflush(stdout);
    std::_Exit(0);
}
