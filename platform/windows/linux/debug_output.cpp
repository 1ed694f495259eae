/*
 * Writes each text to stderr in the locale's encoding, or hands it to the hook if one is set, with
 * one mutex serialising both.
 */
#include "../debug_output.h"

#include "../../services/text.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex hookMutex;
DebugOutputHook hook;
} // namespace

void OutputDebugStringW(const wchar_t* text) {
    const std::wstring line = text != nullptr ? text : L"";
    // Held while the hook runs, so a hook must not call back into either function here.
    std::lock_guard lock(hookMutex);
    if (hook) {
        hook(line);
        return;
    }
    const std::string bytes = NarrowForLocale(line);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    if (bytes.empty() || bytes.back() != '\n') {
        std::fputc('\n', stderr);
    }
}

void SetDebugOutputHook(DebugOutputHook newHook) {
    std::lock_guard lock(hookMutex);
    hook = std::move(newHook);
}
