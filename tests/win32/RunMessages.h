// Running a Win32 thread's messages while a test waits for what they bring.
#pragma once

#include <chrono>
#include <functional>

// Runs the thread's messages until `condition` holds, for up to `limit`: false when it
// never did.
bool RunMessagesFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);
