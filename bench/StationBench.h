// What the station's benchmarks share: the firmware every controller gets, the processor
// time and the machine's load, and when each line was busy.
#pragma once

#include "../simulator/SimulatedLines.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Writes `count` records of 16 bytes and the processor's line to a file in the temporary
// folder named `name`; `wire` receives what a controller gets of it.
std::string WriteStationFirmware(const std::string& name, std::size_t count, std::string* wire);

// The processor seconds used by `who` (RUSAGE_SELF, RUSAGE_CHILDREN).
double CpuSeconds(int who);

// The machine's load averages over 1, 5 and 15 minutes.
std::string Load();

// The seconds a 9600-baud line needs for `bytes`, from the first byte's start to the
// last byte's start.
double NeededSeconds(std::size_t bytes);

// When each line had its first byte and its last, once `bytes` have all come (a line that
// never had a byte keeps the clock's zero).
struct LineTimes {
    std::vector<std::chrono::steady_clock::time_point> first;
    std::vector<std::chrono::steady_clock::time_point> last;
};
LineTimes TimeTheLines(const SimulatedLines& lines, std::size_t bytes);

// The share of a line's time from its first byte to its last that it was carrying bytes,
// in percent; 0 for a line that never had one.
double BusyPercent(std::size_t bytes, std::chrono::steady_clock::time_point first,
                   std::chrono::steady_clock::time_point last);
