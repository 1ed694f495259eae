#include "StationDemoTimeline.h"

#include "../simulator/ControllerBehindDeviceList.h"
#include "../simulator/UsbControllerRecord.h"

#include <chrono>

namespace {

std::atomic<double> pauseScaleForTesting{1};

enum UnitIndex : std::size_t { A, B, C, D };

} // namespace

void StationDemoTimeline::SetPauseScaleForTesting(double scale) {
    pauseScaleForTesting = scale;
}

StationDemoTimeline::StationDemoTimeline(Setup timelineSetup)
    : setup(std::move(timelineSetup)), pauseScale(pauseScaleForTesting.load()), units(4),
      thread([this] { Run(); }) {}

StationDemoTimeline::~StationDemoTimeline() {
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    wake.notify_all();
    thread.join();
    setup.devices->SetDevices({});
}

bool StationDemoTimeline::Pause(double seconds) {
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, std::chrono::duration<double>(seconds * pauseScale),
                          [&] { return ending; });
}

// The controllers say nothing when bytes arrive: looked at often enough for a demo.
bool StationDemoTimeline::Await(const std::function<bool()>& condition) {
    while (!condition()) {
        std::unique_lock lock(mutex);
        if (wake.wait_for(lock, std::chrono::milliseconds(20), [&] { return ending; })) {
            return false;
        }
    }
    return true;
}

void StationDemoTimeline::Publish() {
    std::vector<UsbDeviceRecord> records;
    for (const Unit& unit : units) {
        if (unit.plugged) {
            records.push_back(
                UsbControllerRecord(*unit.controller, unit.serialNumber, unit.usbPort));
        }
    }
    setup.devices->SetDevices(std::move(records));
}

void StationDemoTimeline::Plug(Unit& unit, const std::wstring& usbPort) {
    unit.usbPort = usbPort;
    unit.plugged = true;
    Publish();
}

void StationDemoTimeline::Unplug(Unit& unit) {
    unit.plugged = false;
    Publish();
}

void StationDemoTimeline::Run() {
    while (Pause(0)) {
        round.fetch_add(1);
        PlayRound();
        if (!Pause(3)) {
            return;
        }
    }
}

void StationDemoTimeline::NewControllers() {
    // New controllers each round: B's line stays cut, and each unit's serial number is
    // new to the station.
    const std::wstring number = std::to_wstring(round.load());
    const std::wstring serials[] = {L"QVX-" + number + L"01", L"QVX-" + number + L"02",
                                    L"QVX-" + number + L"03", L"QVX-" + number + L"03"};
    for (std::size_t i = 0; i < units.size(); ++i) {
        SimulatedController::Options options = At9600();
        if (i == B) {
            options.hangUpAfterBytes = setup.fileBytes / 2;
        }
        if (i == D && setup.holdAtPicture) {
            // No buffer of its own to guard: its XON would end the hold.
            options.receiveBufferBytes = 0;
            options.holdAfterBytes = setup.fileBytes * 3 / 4;
        }
        units[i].plugged = false;
        units[i].controller = std::make_unique<SimulatedController>(options);
        units[i].serialNumber = serials[i];
    }
    Publish();
}

void StationDemoTimeline::PlayRound() {
    NewControllers();

    SimulatedController& a = *units[A].controller;
    // Its transfer has ended once its port is closed again after the file's first half.
    const auto transferEnded = [&](const SimulatedController& c) {
        return c.BytesTaken() >= setup.fileBytes / 2 && c.Closes() > 0 && c.PortClosedAndAllRead();
    };
    Plug(units[A], L"1-1.1");
    Plug(units[B], L"1-1.2");
    if (!Await([&] { return transferEnded(a); }) || !Pause(2)) {
        return;
    }
    // Away for longer than its reboot would take: A's slot waits once the reboot window
    // has passed. A is then plugged in elsewhere, where it is already done.
    Unplug(units[A]);
    if (!Pause(RebootWindowSeconds + 1)) {
        return;
    }
    Plug(units[A], L"1-1.5");
    if (!Pause(1)) {
        return;
    }
    // Both at once: the station sees the serial number on two USB ports before either
    // transfer has ended.
    units[C].usbPort = L"1-1.3";
    units[D].usbPort = L"1-1.4";
    units[C].plugged = units[D].plugged = true;
    Publish();
    if (!Await([&] { return transferEnded(*units[C].controller); }) ||
        !Await([&] { return transferEnded(*units[D].controller); }) || !Pause(4)) {
        return;
    }
    // The failed unit is taken away: its tile has kept its reason until now.
    Unplug(units[B]);
    if (!Pause(3)) {
        return;
    }
    for (Unit& unit : units) {
        unit.plugged = false;
    }
    Publish();
}
