#include "sound.h"

#include <mutex>

namespace {

std::mutex handlerMutex;
SoundHandler soundHandler;

} // namespace

void SetSoundHandlerForTesting(SoundHandler handler) {
    std::lock_guard lock(handlerMutex);
    soundHandler = std::move(handler);
}

// A sound is a courtesy: the caller goes on at once, whether or not it is heard.
bool PlaySystemSound(const wchar_t* alias) {
    if (alias == nullptr) {
        return false;
    }
    SoundHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = soundHandler;
    }
    if (handler) {
        handler(alias);
        return true;
    }
    return PlaySoundW(alias, nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT) != FALSE;
}
