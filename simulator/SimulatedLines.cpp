#include "SimulatedLines.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

SimulatedLines::SimulatedLines(std::size_t count, const SimulatedController::Options& options) {
    if (!options.device.empty()) {
        throw std::invalid_argument("simulated lines are pseudo-terminals of their own");
    }
    watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    int pipeFds[2];
    if (watch < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ::close(watch);
        throw std::runtime_error("no watch or no pipe");
    }
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];
    for (std::size_t i = 0; i < count; ++i) {
        lines.emplace_back(new SimulatedController(options, false));
        watches.push_back(
            ::inotify_add_watch(watch, lines.back()->DevicePath().c_str(), IN_OPEN | IN_CLOSE));
    }
    server = std::thread([this] { Run(); });
}

SimulatedLines::~SimulatedLines() {
    stopping = true;
    const char wake = 0;
    (void)!::write(wakeWrite, &wake, 1);
    server.join();
    lines.clear();
    ::close(watch);
    ::close(wakeRead);
    ::close(wakeWrite);
}

void SimulatedLines::TakeOpensAndCloses() {
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        const auto line = std::find(watches.begin(), watches.end(), event->wd);
        if (line != watches.end()) {
            lines[static_cast<std::size_t>(line - watches.begin())]->TakeOpenOrClose(event->mask);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
}

namespace {

// The first multiple of `step` on the clock from half a step after `now`: lines whose
// passes end on the same multiples are served by one wake-up, and each still waits about
// its step.
std::chrono::steady_clock::time_point OnTheGrid(std::chrono::steady_clock::time_point now,
                                                std::chrono::milliseconds step) {
    const auto earliest = (now + step / 2).time_since_epoch();
    const auto steps = (earliest + step - std::chrono::nanoseconds(1)) / step;
    return std::chrono::steady_clock::time_point(steps * step);
}

} // namespace

// Each line's pass lasts until its events come or its time is up, whatever the other
// lines do: a line whose pass began anew at every other line's event would be read a
// byte at a time, as often as its own thread would. A line whose port is closed sits out
// its pause.
void SimulatedLines::Run() {
    SimulatedController::TakeRealTimePriority();
    for (const auto& line : lines) {
        line->StartServing();
    }
    using Clock = std::chrono::steady_clock;
    std::vector<SimulatedController::Pass> passes(lines.size());
    std::vector<bool> inPass(lines.size(), false);
    std::vector<Clock::time_point> due(lines.size());
    std::vector<bool> gone(lines.size(), false);
    std::vector<pollfd> fds;
    std::vector<std::size_t> polled; // the line of each entry of fds after the first two
    while (!stopping) {
        const auto now = Clock::now();
        auto wakeAt = now + std::chrono::milliseconds(50);
        fds.assign({{wakeRead, POLLIN, 0}, {watch, POLLIN, 0}});
        polled.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (gone[i] || (!inPass[i] && now < due[i])) {
                wakeAt = gone[i] ? wakeAt : std::min(wakeAt, due[i]);
                continue;
            }
            if (!inPass[i]) {
                if (!lines[i]->StartPass(passes[i])) {
                    gone[i] = true;
                    continue;
                }
                inPass[i] = true;
                due[i] = OnTheGrid(now, std::chrono::milliseconds(passes[i].timeoutMilliseconds));
            }
            fds.push_back(passes[i].line);
            polled.push_back(i);
            wakeAt = std::min(wakeAt, due[i]);
        }
        const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now);
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, timeout.count())));
        if (fds[1].revents & POLLIN) {
            TakeOpensAndCloses();
        }
        const auto passed = Clock::now();
        for (std::size_t k = 0; k < polled.size(); ++k) {
            const std::size_t i = polled[k];
            const short revents = fds[k + 2].revents;
            if (revents == 0 && passed < due[i]) {
                continue;
            }
            inPass[i] = false;
            gone[i] = !lines[i]->FinishPass(passes[i], revents);
            due[i] = passed + passes[i].pause; // the next pass begins then
        }
    }
}
