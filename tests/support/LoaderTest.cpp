#include "LoaderTest.h"

#include "../../app/LoaderState.h"
#include "../../platform/debug_output.h"
#include "../../platform/message_box.h"

void ResetLoaderState() {
    loaderState.FirmwarePath.clear();
    loaderState.ControllerPort.clear();
    loaderState.ControllerFound = false;
    loaderState.TransferActive = false;
    loaderState.LinesSent = 0;
    loaderState.TotalRecords = 0;
    loaderState.UnsendableLine = 0;
    loaderState.LastOutcome = TransferOutcome::None;
}

void LoaderTest::SetUp() {
    ResetLoaderState();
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
    SetMessageBoxHandler(nullptr);
    SetDebugOutputHook(nullptr);
}

std::vector<std::wstring> LoaderTest::MessageBoxes() {
    std::lock_guard lock(mutex);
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
