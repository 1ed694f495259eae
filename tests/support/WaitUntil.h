// Waiting for a condition instead of for time: a busy machine may be slow, never wrong.
#pragma once

#include <chrono>
#include <functional>

// Looks at `condition` every few milliseconds until it holds; false when `limit` passes
// first. The default limit is generous: only a fault should ever reach it.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
