#include "Station.h"

#include "../discovery/UsbSerialPorts.h"
#include "../platform/services/path_name.h"
#include "../platform/services/text.h"
#include "OperatorAdvice.h"
#include "version.h"

#include <algorithm>
#include <utility>

namespace {

// A transfer that has said nothing for this long hangs: its process reports at every
// poll, and even a stalled one gives up after 5 seconds and lets go of its port.
constexpr auto SilenceLimit = std::chrono::seconds(15);

// A port of the fixture is that of the USB device that has it, if one does.
PresentController FixturePort(const std::string& port) {
    const std::wstring name = WidenAnsi(port);
    for (const UsbSerialPort& entry : ListUsbSerialPorts()) {
        if (entry.port == name) {
            return {entry.serialNumber, entry.usbPort, name};
        }
    }
    return {L"", L"", name};
}

} // namespace

Station::Station(StationSetup stationSetup)
    : setup(std::move(stationSetup)),
      book(setup.again, std::chrono::duration_cast<UnitBook::Clock::duration>(setup.rebootWindow)),
      firmwareWatch(setup.firmwareCopy ? setup.firmwarePath : L"", setup.sha256) {
    figures.station = setup.stationName;
    figures.version = VELKAR_VERSION_TEXT;
    figures.firmwareFile = PathFindFileNameW(setup.firmwarePath.c_str());
    figures.sha256 = setup.sha256;
}

Station::~Station() {
    // Marked, not removed: a station stopped for the night still shows its day, and a
    // dashboard tells it from one that died (whose file stops changing).
    if (started) {
        WriteFigures(false);
    }
}

bool Station::Start(std::string& problem) {
    if (!log.Open(setup.logPath, problem)) {
        refusedFile = File::Log;
        return false;
    }
    if (!metrics.Open(setup.metricsPath, problem)) {
        refusedFile = File::Metrics;
        return false;
    }
    started = true;
    std::vector<PresentController> fixture;
    for (const std::string& port : setup.fixture) {
        fixture.push_back(FixturePort(port));
    }
    book.See(fixture);
    for (const PresentController& controller : fixture) {
        StartTransfer(controller);
    }
    WriteFigures(true);
    return true;
}

std::vector<std::wstring> Station::UnitArguments(const PresentController& controller) const {
    // A port's name outlives the unit the device list last showed there: on Linux it goes
    // to the next device that arrives. A fixture's port is its slot, whatever unit is in it.
    if (!setup.fixture.empty() || controller.usbPort.empty()) {
        return {};
    }
    // Joined to their options: a serial number may begin with a dash.
    std::vector<std::wstring> arguments = {L"--usb-port=" + controller.usbPort};
    if (!controller.serialNumber.empty()) {
        arguments.push_back(L"--serial-number=" + controller.serialNumber);
    }
    return arguments;
}

void Station::StartTransfer(const PresentController& controller) {
    if (setup.count != 0 && transfers.size() >= setup.count) {
        return;
    }
    TransferStatus status;
    status.port = NarrowForLocale(controller.port);
    status.unit = UnitName(controller);
    status.usbPort = controller.usbPort;
    status.serialNotUnique = book.SerialNotUnique(controller.serialNumber);
    status.total = setup.totalRecords;
    book.Started(controller, transfers.size());
    std::vector<std::wstring> arguments = UnitArguments(controller);
    std::wstring file = setup.firmwarePath;
    if (setup.firmwareCopy) {
        // The copy is what it sends; what it tells the operator names the file.
        file = setup.firmwareCopy->Path();
        arguments.push_back(L"--file-name=" + setup.firmwarePath);
    }
    transfers.push_back(
        {std::make_unique<StationTransfer>(setup.program, file, status, arguments, wake),
         controller, false, L""});
}

void Station::Step() {
    if (firmwareWatch.Look(std::chrono::steady_clock::now())) {
        firmwareChange = FirmwareChangedText(setup.sha256);
    }
    TakeEnded();
    if (setup.fixture.empty() && !stopRequested) {
        Watch();
    }
    WriteFigures(true);
}

void Station::TakeEnded() {
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        Transfer& t = transfers[i];
        if (t.recorded) {
            continue;
        }
        t.transfer->EndIfSilentFor(SilenceLimit);
        const TransferStatus status = t.transfer->Status();
        if (status.state == TransferStatus::State::Programming) {
            continue;
        }
        t.recorded = true;
        ++endedCount;
        const bool complete = status.state == TransferStatus::State::Complete;
        (complete                                         ? tally.complete
         : status.state == TransferStatus::State::Stopped ? tally.stopped
                                                          : tally.failed)++;
        // The reboot window runs from the moment the transfer ended, as its record says,
        // not from when this step came to notice it.
        book.Ended(i, complete, status.endedSteady);
        figures.Ended(status);
        std::uint32_t& inARow = failuresInARow[status.unit];
        inARow = status.state == TransferStatus::State::Failed ? inARow + 1 : complete ? 0 : inARow;
        t.advice = OperatorAdvice(status, inARow);
        Record(status);
    }
}

void Station::WriteFigures(bool running) {
    if (!metrics.IsOpen()) {
        return;
    }
    figures.running = running;
    figures.programming = 0;
    figures.recordsSent = 0;
    for (const Transfer& t : transfers) {
        const TransferStatus status = t.transfer->Status();
        figures.recordsSent += status.sent;
        figures.programming += !t.recorded ? 1 : 0;
    }
    figures.waiting = running ? static_cast<std::uint32_t>(waiting.size()) : 0;
    figures.unitsToSetAside = 0;
    for (const auto& [unit, inARow] : failuresInARow) {
        figures.unitsToSetAside += inARow >= FailuresBeforeSetAside ? 1 : 0;
    }
    figures.logWritable = logProblem.empty();
    std::string problem;
    metricsProblem.clear();
    StationFigures butProgress = figures;
    butProgress.recordsSent = figuresWritten.recordsSent;
    // A dashboard sees a station's last end, or its stop, at once; what changes while
    // transfers run is gathered into fewer writes.
    const MetricsFile::Change change =
        !running || figures.programming == 0 ? MetricsFile::Change::Settled
        : butProgress == figuresWritten      ? MetricsFile::Change::Progress
                                             : MetricsFile::Change::Counts;
    if (!metrics.Update(MetricsText(figures), change, std::chrono::steady_clock::now(), problem)) {
        metricsProblem = WidenAnsi(problem);
    } else if (metrics.Wrote()) {
        figuresWritten = figures;
    }
}

void Station::Record(const TransferStatus& ended) {
    const std::string line = StationLogLine(ended, setup.firmwarePath, setup.sha256);
    std::string problem;
    // After a line that failed, perhaps in part, the log takes no more: a line appended
    // to a torn one would be lost with it.
    if (!logProblem.empty() || !log.Write(line, problem)) {
        if (logProblem.empty()) {
            logProblem = L"a record could not be written (" + WidenAnsi(problem) +
                         L"): no new transfer starts; the running ones finish";
        }
        unwritten.push_back(line);
    }
}

void Station::Watch() {
    std::vector<ControllerWatch::Arrival> arrived = watch.Poll();
    book.See(watch.Present());
    for (const Transfer& t : transfers) {
        if (!t.recorded && book.SerialNotUnique(t.unit.serialNumber)) {
            t.transfer->MarkSerialNotUnique();
        }
    }
    // A unit that came back while its last transfer still ran (pulled and plugged in
    // again before that transfer gave up) is judged once that transfer has ended, if it
    // is still there.
    std::vector<ControllerWatch::Arrival> judged = std::exchange(waiting, {});
    std::erase_if(judged, [&](const ControllerWatch::Arrival& a) {
        const std::vector<PresentController>& present = watch.Present();
        return std::find(present.begin(), present.end(), a.controller) == present.end();
    });
    judged.insert(judged.end(), arrived.begin(), arrived.end());
    // A unit that arrived while another with its serial number was away (rebooting) was
    // taken for that one. Once both are seen at once the book tells them apart by USB
    // port, and has given this one nothing: it is judged again, as a unit of its own.
    for (const PresentController& controller : watch.Present()) {
        const bool beingJudged =
            std::any_of(judged.begin(), judged.end(), [&](const ControllerWatch::Arrival& a) {
                return a.controller == controller;
            });
        if (!beingJudged && book.SerialNotUnique(controller.serialNumber) &&
            !book.Knows(controller)) {
            judged.push_back({controller, ControllerWatch::Clock::now()});
        }
    }
    for (const ControllerWatch::Arrival& arrival : judged) {
        const UnitBook::Verdict verdict = book.Arrived(arrival.controller, arrival.firstSeen);
        switch (verdict.arrival) {
        case UnitBook::Arrival::Program:
            if (logProblem.empty()) {
                StartTransfer(arrival.controller);
            }
            break;
        case UnitBook::Arrival::Rebooted:
        case UnitBook::Arrival::AlreadyDone:
            transfers[verdict.transfer].transfer->MarkReturnedDone(
                NarrowForLocale(arrival.controller.port));
            break;
        case UnitBook::Arrival::Busy:
            waiting.push_back(arrival);
            break;
        }
    }
}

void Station::RequestStop() {
    stopRequested = true;
    for (const Transfer& t : transfers) {
        t.transfer->RequestStop();
    }
}

void Station::WaitFor(std::chrono::milliseconds timeout) {
    wake->WaitFor(timeout);
}

void Station::SetWakeHandler(std::function<void()> handler) {
    std::lock_guard lock(wake->mutex);
    wake->handler = std::move(handler);
}

std::vector<TransferStatus> Station::Transfers() const {
    std::vector<TransferStatus> statuses;
    for (const Transfer& t : transfers) {
        statuses.push_back(t.transfer->Status());
        statuses.back().advice = t.advice;
    }
    return statuses;
}

bool Station::Finished() const {
    const bool countReached = setup.count != 0 && endedCount >= setup.count;
    return endedCount == transfers.size() &&
           (!setup.fixture.empty() || stopRequested || countReached || !logProblem.empty());
}

std::vector<std::string> Station::TakeUnwrittenRecords() {
    return std::exchange(unwritten, {});
}
