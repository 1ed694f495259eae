// A test with the loader's state reset and the layer's reporting hooks in place:
// message boxes are answered at once and recorded, debugger lines are collected.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

void ResetLoaderState();

// Loader tests run pseudo-terminal lines this many times faster than their baud rate;
// a paced simulated controller is given the same rate.
constexpr double TestLineRateScale = 50;

// Twenty stall-clock seconds pass for every real second, so that a stall needs no real
// wait. Undo with SetStallClockForTesting(nullptr).
void UseFastStallClock();

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<std::wstring> MessageBoxes();
    std::vector<std::wstring> DebugLines();
    void ForgetMessageBoxes();

private:
    std::mutex mutex;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> debugLines;
};
