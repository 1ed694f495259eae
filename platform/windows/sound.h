// The system's sounds by their Windows names. On Windows PlaySoundW is the system's
// own; on Linux an alias plays the freedesktop sound theme's sound of the same meaning.
#pragma once

#include "win_types.h"

#include <functional>
#include <string>

#if !defined(_WIN32)
using HMODULE = void*;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_ALIAS = 0x00010000;
// Plays the sound `sound` names: with SND_ALIAS a system sound, "SystemAsterisk"
// (information: the theme's "complete") or "SystemHand" (a stop: "dialog-error").
// Returns at once with SND_ASYNC; FALSE when there is nothing to play it with.
BOOL PlaySoundW(const wchar_t* sound, HMODULE module, DWORD flags);
#else
#include <mmsystem.h>
#endif

// Plays the system sound `alias` ("SystemAsterisk", "SystemHand") without waiting, with
// PlaySoundW; false when it could not be played.
bool PlaySystemSound(const wchar_t* alias);
// While a handler is set, PlaySystemSound plays nothing: the handler receives each
// alias. Tests listen this way.
using SoundHandler = std::function<void(const std::wstring& alias)>;
void SetSoundHandlerForTesting(SoundHandler handler);
