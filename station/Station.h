// The station: programs every controller as it arrives in the USB device list, or every
// port of a fixed fixture, several at once, each transfer in a process of its own, and
// keeps a record of each in its log. It never blocks but in WaitFor: a front end calls
// Step when woken (WaitFor, or the wake handler from a window's event loop) and at least
// every StepInterval, shows Transfers(), and ends when Finished().
#pragma once

#include "../discovery/ControllerWatch.h"
#include "../platform/services/private_copy.h"
#include "FirmwareChangeWatch.h"
#include "MetricsFile.h"
#include "StationLog.h"
#include "StationMetrics.h"
#include "StationTransfer.h"
#include "StationUnits.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct StationSetup {
    std::wstring program;      // what each transfer runs: qvx-flash
    std::wstring firmwarePath; // the scanned file's full path, for the records
    std::string sha256;        // of the bytes read, for the records
    // What each transfer sends: the bytes read, whatever happens to the file meanwhile,
    // which the station then watches. None: each transfer is given the file itself.
    std::shared_ptr<const PrivateCopy> firmwareCopy;
    std::uint32_t totalRecords = 0;
    std::vector<std::string> fixture; // empty: watch the USB device list
    bool again = false;               // program a unit plugged in again
    std::uint32_t count = 0;          // end after this many transfers; 0 never
    std::chrono::milliseconds rebootWindow{15000};
    std::wstring logPath; // empty: no log
    // The figures for Prometheus, kept whole in this file; empty: kept nowhere.
    std::wstring metricsPath;
    std::wstring stationName; // names the station in its figures
};

class Station {
public:
    static constexpr std::chrono::milliseconds StepInterval{250};

    explicit Station(StationSetup setup);
    // A station that started leaves its figures marked as stopped.
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Opens the log and the figures' file, and starts the fixture's transfers; false
    // with `problem` set when either cannot be written (RefusedFile says which), and
    // then nothing has started.
    bool Start(std::string& problem);
    enum class File { Log, Metrics };
    File RefusedFile() const { return refusedFile; }
    // Takes the transfers that have ended and records them, then reads the USB device
    // list and starts a transfer for each unit that is to be programmed.
    void Step();
    // Stops every running transfer; no new one starts.
    void RequestStop();
    // Waits until a transfer ends or `timeout` has passed.
    void WaitFor(std::chrono::milliseconds timeout);
    // Called from another thread whenever a transfer ends; the handler should have
    // Step called soon on the station's own thread.
    void SetWakeHandler(std::function<void()> handler);

    // One per transfer, in the order they started, as of the last Step.
    std::vector<TransferStatus> Transfers() const;
    // The controllers in the USB device list as of the last Step: a front end tells by
    // them which units are still plugged in. None for a fixture, whose ports are not
    // watched.
    const std::vector<PresentController>& Present() const { return watch.Present(); }
    // Every transfer has ended, and none is to start.
    bool Finished() const;
    // Why no new transfer starts while the station runs; empty while every record was
    // written.
    const std::wstring& LogProblem() const { return logProblem; }
    // Set once the file on disk no longer holds the bytes that the station sends (they
    // are sent all the same): what to tell the operator, once. Empty until then.
    const std::wstring& FirmwareChange() const { return firmwareChange; }
    // The records that could not be written since the last call, each a whole line with
    // its line feed, so that none is lost.
    std::vector<std::string> TakeUnwrittenRecords();
    // Why the figures' file was not replaced at the last step (the station goes on, and
    // tries again at the next); empty while it was.
    const std::wstring& MetricsProblem() const { return metricsProblem; }

    struct Tally {
        std::uint32_t complete = 0;
        std::uint32_t failed = 0;
        std::uint32_t stopped = 0;
    };
    const Tally& Ended() const { return tally; }

private:
    // What tells a transfer which unit it is for, so that it checks the port is that unit's.
    std::vector<std::wstring> UnitArguments(const PresentController& controller) const;
    void StartTransfer(const PresentController& controller);
    void TakeEnded();
    void Watch();
    void Record(const TransferStatus& ended);
    void WriteFigures(bool running);

    StationSetup setup;
    std::shared_ptr<StationWake> wake = std::make_shared<StationWake>();
    StationLog log;
    ControllerWatch watch;
    UnitBook book;
    struct Transfer {
        std::unique_ptr<StationTransfer> transfer;
        PresentController unit;
        bool recorded = false;
        std::wstring advice; // the operator's words, once it has ended
    };
    std::vector<Transfer> transfers;
    // Units that came back while their last transfer still ran.
    std::vector<ControllerWatch::Arrival> waiting;
    Tally tally;
    std::uint32_t endedCount = 0;
    bool stopRequested = false;
    std::wstring logProblem;
    std::vector<std::string> unwritten;
    FirmwareChangeWatch firmwareWatch;
    std::wstring firmwareChange;
    // By unit name: its transfers that failed one after another, up to the last.
    std::map<std::wstring, std::uint32_t> failuresInARow;
    bool started = false;
    File refusedFile = File::Log;
    MetricsFile metrics;
    StationFigures figures;
    StationFigures figuresWritten; // as the file holds them
    std::wstring metricsProblem;
};
