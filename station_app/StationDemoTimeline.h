// The demo's production line: four simulated controllers on 9600-baud lines, plugged into
// and pulled out of a simulated USB device list on a schedule, so that a newcomer sees
// every state a tile shows within a minute, round after round:
//
//   1-1.1  unit A passes, is pulled out (its slot then waits) and plugged in again at
//          1-1.5, where it is already done;
//   1-1.2  unit B's line is cut half way through its transfer: failed, its reason on
//          the tile until B is pulled out at the round's end;
//   1-1.3  unit C and, plugged in at the same moment,
//   1-1.4  unit D, which carries C's serial number: serial number not unique.
//
// Each round's units have serial numbers of their own, so that the next round programs
// them again; the timeline never ends while the object lives.
#pragma once

#include "../platform/windows/linux/simulated_usb_devices.h"
#include "../simulator/SimulatedController.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class StationDemoTimeline {
public:
    // How long the station treats a unit's return to its slot as its reboot: the
    // timeline waits longer than this before it plugs a unit in again.
    static constexpr double RebootWindowSeconds = 3;

    struct Setup {
        std::shared_ptr<SimulatedUsbDevices> devices;
        // What a controller gets of the file: B's line is cut at half of it.
        std::size_t fileBytes = 0;
        // For a picture: D holds its sender with XOFF three quarters of the way, so
        // that once C has passed every state is on a tile, until the held transfer
        // gives up (5 s without progress).
        bool holdAtPicture = false;
    };
    explicit StationDemoTimeline(Setup setup);
    ~StationDemoTimeline(); // ends the timeline, then the controllers
    StationDemoTimeline(const StationDemoTimeline&) = delete;
    StationDemoTimeline& operator=(const StationDemoTimeline&) = delete;

    // The round under way, from 1.
    int Round() const { return round.load(); }

    // Every pause of the timelines made from now on is multiplied by `scale` (1 unless
    // set), so that a test runs them faster; the lines keep their pace.
    static void SetPauseScaleForTesting(double scale);

private:
    struct Unit {
        std::unique_ptr<SimulatedController> controller;
        std::wstring serialNumber;
        std::wstring usbPort;
        bool plugged = false;
    };
    void Run();
    // New controllers each round, none plugged in yet.
    void NewControllers();
    void PlayRound();
    void Plug(Unit& unit, const std::wstring& usbPort);
    void Unplug(Unit& unit);
    void Publish();
    // False once the timeline is to end.
    bool Pause(double seconds);
    bool Await(const std::function<bool()>& condition);

    Setup setup;
    double pauseScale;
    std::vector<Unit> units; // A, B, C, D: the timeline's thread's own
    std::atomic<int> round{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool ending = false;
    std::thread thread;
};
