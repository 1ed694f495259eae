/*
 * Sends debug text to the installed hook, or to the system while none is set.
 */
#include "../debug_output.h"

#include <mutex>

namespace {
std::mutex hookMutex;
DebugOutputHook hook;
} // namespace

void SetDebugOutputHook(DebugOutputHook newHook) {
    std::lock_guard lock(hookMutex);
    hook = std::move(newHook);
}

#undef OutputDebugStringW

void LayerOutputDebugStringW(const wchar_t* text) {
    DebugOutputHook current;
    {
        // Copied under the lock and called outside it, so a hook may replace itself.
        std::lock_guard lock(hookMutex);
        current = hook;
    }
    if (current) {
        current(text != nullptr ? text : L"");
    } else {
        ::OutputDebugStringW(text != nullptr ? text : L"");
    }
}
