// Many controllers, each at the end of a pseudo-terminal of its own, served by one
// thread: a hub full of them costs the machine one thread's wake-ups and one descriptor
// a line, where a thread a line would wake a hundred times as often and hold four times
// the descriptors that every transfer's search for other holders of its port looks at.
#pragma once

#include "SimulatedController.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

class SimulatedLines {
public:
    // `count` lines alike; options.device must be empty (each line is a new
    // pseudo-terminal).
    SimulatedLines(std::size_t count, const SimulatedController::Options& options);
    ~SimulatedLines();
    SimulatedLines(const SimulatedLines&) = delete;
    SimulatedLines& operator=(const SimulatedLines&) = delete;

    std::size_t Count() const { return lines.size(); }
    SimulatedController& operator[](std::size_t i) { return *lines[i]; }
    const SimulatedController& operator[](std::size_t i) const { return *lines[i]; }

private:
    void Run();
    void TakeOpensAndCloses();

    std::vector<std::unique_ptr<SimulatedController>> lines;
    std::vector<int> watches; // each line's watch in `watch`
    int watch = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopping{false};
    std::thread server;
};
