/*
 * Puts the shared loader state and the layer's process-wide hooks into a known condition before a
 * test, and takes the hooks out afterwards. The message box and debugger hooks append to the
 * fixture's lists under its mutex, and the accessors lock the same mutex, so a test may read while
 * another thread reports. The fast stall clock is not part of SetUp: a test asks for it, and
 * TearDown undoes it.
 */
#include "LoaderTest.h"

#include <chrono>

#include "../../platform/services/stall_clock.h"
#include "../../platform/windows/debug_output.h"
#include "../../platform/windows/message_box.h"
#include "../../platform/windows/serial_port.h"
#include "../../state/LoaderState.h"

void ResetLoaderState() {
    loaderState.FirmwarePath.clear();
    loaderState.ControllerPort.clear();
    loaderState.ControllerFound = false;
    loaderState.TransferActive = false;
    loaderState.LinesSent = 0;
    loaderState.TotalRecords = 0;
    loaderState.UnsendableLine = 0;
    loaderState.FileCannotBeSentWhole = false;
    loaderState.LastOutcome = TransferOutcome::None;
}

void UseFastStallClock() {
    const auto start = std::chrono::steady_clock::now();
    // The start is captured by value because the clock outlives this call. The division drops
    // fractions, so the time steps by one second every 50 real milliseconds: 149 ms gives
    // 1,000,002 and 150 ms gives 1,000,003.
    SetStallClockForTesting([start] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        return static_cast<std::time_t>(1'000'000 + ms * 20 / 1000);
    });
}

void LoaderTest::SetUp() {
    ResetLoaderState();
    SetLineRateScaleForTesting(TestLineRateScale);
    SetMessageBoxHandler([this](const std::wstring& text) {
        std::lock_guard lock(mutex);
        boxes.push_back(text);
        return IDOK;
    });
    SetDebugOutputHook([this](const std::wstring& line) {
        std::lock_guard lock(mutex);
        debugLines.push_back(line);
    });
}

void LoaderTest::TearDown() {
    SetLineRateScaleForTesting(1);
    SetStallClockForTesting(nullptr);
    // Both hooks hold a pointer to this fixture, so they must be gone before it is destroyed.
    SetMessageBoxHandler(nullptr);
    SetDebugOutputHook(nullptr);
}

std::vector<std::wstring> LoaderTest::MessageBoxes() {
    std::lock_guard lock(mutex);
    // The copy is made while the lock is still held.
    return boxes;
}

std::vector<std::wstring> LoaderTest::DebugLines() {
    std::lock_guard lock(mutex);
    return debugLines;
}

void LoaderTest::ForgetMessageBoxes() {
    std::lock_guard lock(mutex);
    boxes.clear();
}
