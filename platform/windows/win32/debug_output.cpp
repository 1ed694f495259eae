/*
 * Passes debug text to the hook last set, or to the system's debug output when none is, with null
 * text sent as empty.
 */
#include "../debug_output.h"

#include "../hook.h"

namespace {
Hook<DebugOutputHook> hook;
} // namespace

void SetDebugOutputHook(DebugOutputHook newHook) {
    hook.Set(std::move(newHook));
}

#undef OutputDebugStringW

void LayerOutputDebugStringW(const wchar_t* text) {
    const DebugOutputHook current = hook.Get();
    if (current) {
        current(text != nullptr ? text : L"");
    } else {
        ::OutputDebugStringW(text != nullptr ? text : L"");
    }
}
