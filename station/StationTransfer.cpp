#include "StationTransfer.h"

#include "../platform/services/process.h"
#include "../platform/services/text.h"
#include "../programming/TransferMonitor.h"
#include "../state/LoaderState.h"

#include <thread>

void StationWake::Notify() {
    std::function<void()> wakeHandler;
    {
        // The handler is copied under the lock but called after it is released, so it can use this
        // StationWake itself without deadlock.
        std::lock_guard lock(mutex);
        pending = true;
        wakeHandler = handler;
    }
    changed.notify_all();
    if (wakeHandler) {
        wakeHandler();
    }
}

void StationWake::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    // `pending` keeps a Notify that came before the wait from being lost. Several that come
    // between two waits count as one, so the woken thread has to look at all its transfers.
    changed.wait_for(lock, timeout, [this] { return pending; });
    pending = false;
}

struct StationTransfer::Shared {
    std::mutex mutex;
    TransferStatus view;
    std::string errors; // what the transfer printed for the user, as it came
    bool endReported = false;
    TransferResult endResult = TransferResult::Failed;
    std::uint32_t endSent = 0;
    bool stopRequested = false;
    bool abandoned = false;
    std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
    std::unique_ptr<ChildProcess> child;
    std::shared_ptr<StationWake> wake;
    std::thread errorReader;
    std::thread outputReader;

    // Ends the view once, with what the user was shown and then the outcome.
    void EndView(TransferResult result, const std::wstring& extra) {
        if (Ended()) {
            return;
        }
        std::wstring message = WidenAnsi(errors);
        // Written in text mode on Windows, its lines end in CR LF.
        std::erase(message, L'\r');
        while (!message.empty() && message.back() == L'\n') {
            message.pop_back();
        }
        if (!extra.empty()) {
            message += (message.empty() ? L"" : L"\n") + extra;
        }
        const std::wstring outcome = OutcomeText(
            result == TransferResult::Complete ? TransferOutcome::Sent : TransferOutcome::Failed);
        message = message.empty() ? outcome : message + L"\n" + outcome;
        if (view.serialNotUnique) {
            message = SerialNotUniqueText(view.unit, view.usbPort) + L"\n" + message;
        }
        view.message = message;
        view.state = result == TransferResult::Complete  ? TransferStatus::State::Complete
                     : result == TransferResult::Stopped ? TransferStatus::State::Stopped
                                                         : TransferStatus::State::Failed;
        view.ended = std::chrono::system_clock::now();
        view.endedSteady = std::chrono::steady_clock::now();
    }

    bool Ended() const { return view.state != TransferStatus::State::Programming; }

    void ReadErrors() {
        std::string bytes;
        // The blocking read happens outside the lock, so Status and RequestStop need not wait for
        // the child to print.
        while (child->ReadErrors(bytes)) {
            std::lock_guard lock(mutex);
            errors += bytes;
        }
    }

    void ReadOutput() {
        std::string bytes;
        std::string line;
        // A read may end in the middle of a line, so `line` carries the rest over to the next one.
        // Text left without a line feed when the output ends is dropped.
        while (child->ReadOutput(bytes)) {
            for (const char c : bytes) {
                if (c != '\n') {
                    line += c;
                    continue;
                }
                Take(ParseReportLine(line));
                line.clear();
            }
        }
        // The error text must be complete before EndView builds the message from it. The join
        // comes before the lock, because ReadErrors needs the mutex to finish.
        errorReader.join();
        const int status = child->Wait();
        {
            std::lock_guard lock(mutex);
            // A reported end outranks the exit status, even after a stop was requested. Without
            // one, 130 and 143 mean stopped only if RequestStop was called; otherwise they are a
            // failure like any other status. If EndIfSilentFor has already ended the view, EndView
            // changes nothing.
            if (endReported) {
                view.sent = endSent;
                EndView(endResult, L"");
            } else if (stopRequested && (status == 130 || status == 143)) {
                EndView(TransferResult::Stopped, L"");
            } else {
                EndView(TransferResult::Failed,
                        L"qvx-flash: the transfer ended unexpectedly (exit status " +
                            std::to_wstring(status) + L")");
            }
        }
        wake->Notify();
    }

    void Take(const ReportLine& report) {
        std::lock_guard lock(mutex);
        // Each complete line restarts the silence limit, even one of unknown kind; error text does
        // not.
        lastHeard = std::chrono::steady_clock::now();
        switch (report.kind) {
        case ReportLine::Kind::Total:
            view.total = report.count;
            break;
        case ReportLine::Kind::Progress:
            view.sent = report.count;
            break;
        // The end is only noted here. The view stays Programming until the process has exited and
        // its error text is in.
        case ReportLine::Kind::End:
            endReported = true;
            endResult = report.result;
            endSent = report.count;
            break;
        case ReportLine::Kind::Unknown:
            break;
        }
    }
};

StationTransfer::StationTransfer(const std::wstring& program, const std::wstring& file,
                                 TransferStatus status, const std::vector<std::wstring>& options,
                                 std::shared_ptr<StationWake> wake)
    : shared(std::make_shared<Shared>()) {
    shared->wake = std::move(wake);
    shared->view = std::move(status);
    shared->view.state = TransferStatus::State::Programming;
    shared->view.started = std::chrono::system_clock::now();
    shared->view.startedSteady = std::chrono::steady_clock::now();
    std::vector<std::wstring> arguments = {L"qvx-flash", L"send", L"--station-report", L"--port",
                                           WidenAnsi(shared->view.port)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(file);
    std::string problem;
    shared->child = StartChildProcess(program, arguments, problem);
    if (shared->child == nullptr) {
        shared->EndView(TransferResult::Failed,
                        L"qvx-flash: the transfer could not be started: " + WidenAnsi(problem));
        return;
    }
    // The readers own a share of the state: a transfer given up while its process
    // still hangs leaves them running on their own.
    shared->errorReader = std::thread([s = shared] { s->ReadErrors(); });
    shared->outputReader = std::thread([s = shared] { s->ReadOutput(); });
}

StationTransfer::~StationTransfer() {
    std::unique_lock lock(shared->mutex);
    const bool hanging = shared->abandoned;
    // Released before the join, because the output reader needs the mutex to finish.
    lock.unlock();
    // Not joinable when the process never started. Otherwise the join lasts until the process has
    // ended, unless the transfer was abandoned; the detached reader then still joins the error
    // reader itself.
    if (!shared->outputReader.joinable()) {
        return;
    }
    if (hanging) {
        shared->outputReader.detach();
    } else {
        shared->outputReader.join();
    }
}

TransferStatus StationTransfer::Status() const {
    std::lock_guard lock(shared->mutex);
    return shared->view;
}

void StationTransfer::RequestStop() {
    std::lock_guard lock(shared->mutex);
    if (!shared->Ended() && shared->child != nullptr) {
        shared->stopRequested = true;
        shared->child->RequestStop();
    }
}

void StationTransfer::EndIfSilentFor(std::chrono::seconds silence) {
    std::lock_guard lock(shared->mutex);
    // `lastHeard` starts when the Shared is made, so a child that never reports is caught too.
    if (shared->Ended() || shared->child == nullptr ||
        std::chrono::steady_clock::now() - shared->lastHeard < silence) {
        return;
    }
    shared->child->Kill();
    shared->abandoned = true;
    shared->EndView(TransferResult::Failed, L"qvx-flash: the transfer stopped answering for " +
                                                std::to_wstring(silence.count()) +
                                                L" s and was ended");
}

void StationTransfer::MarkSerialNotUnique() {
    std::lock_guard lock(shared->mutex);
    // EndView reads the flag while building the message, so setting it later would have no effect
    // on the text.
    if (!shared->Ended()) {
        shared->view.serialNotUnique = true;
    }
}

void StationTransfer::MarkReturnedDone(const std::string& port) {
    std::lock_guard lock(shared->mutex);
    shared->view.port = port;
    shared->view.state = TransferStatus::State::AlreadyDone;
}
