/*
 * Makes the firmware file with the bytes expected from it, and turns byte counts and arrival times
 * into seconds and percentages. A run writes the file first; after sending, the wire's size goes
 * to TimeTheLines, whose first and last times BusyPercent sets against NeededSeconds. CpuSeconds
 * gives running totals, so a caller subtracts two readings.
 */
#include "StationBench.h"

#include "support/IntelHex.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using namespace std::chrono_literals;

std::string WriteStationFirmware(const std::string& name, std::size_t count, std::string* wire) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // Every record but the processor record, which is never sent.
    *wire = IntelHexData(count);
    std::ofstream(path, std::ios::binary) << *wire << ";PIC18F4550\n";
    return path;
}

double CpuSeconds(int who) {
    rusage r{};
    ::getrusage(who, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

std::string Load() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen;
    loadavg >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double NeededSeconds(std::size_t bytes) {
    // At 960 bytes a second, n byte starts have n - 1 gaps between them: 961 bytes need 1.0 s.
    // Testing for zero keeps the unsigned subtraction from wrapping.
    return bytes > 0 ? static_cast<double>(bytes - 1) / 960.0 : 0.0;
}

LineTimes TimeTheLines(const SimulatedLines& lines, std::size_t bytes) {
    LineTimes times;
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        // Within a read period of the station's end.
        lines[i].WaitForBytes(bytes, 2s);
        times.first.push_back(lines[i].FirstByteAt());
        times.last.push_back(lines[i].LatestByteAt());
    }
    return times;
}

double BusyPercent(std::size_t bytes, std::chrono::steady_clock::time_point first,
                   std::chrono::steady_clock::time_point last) {
    const double onTheLine = std::chrono::duration<double>(last - first).count();
    // A single byte has equal first and last times, so it gives 0 rather than a division by zero.
    return first != std::chrono::steady_clock::time_point{} && onTheLine > 0
               ? 100.0 * NeededSeconds(bytes) / onTheLine
               : 0.0;
}
