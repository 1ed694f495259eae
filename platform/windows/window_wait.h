// Waiting inside a handler while a window stays drawn.
#pragma once

class CWnd;

// Sleeps for `milliseconds` on the steady clock while `window` keeps painting and
// other windows (message boxes) keep working. Clicks, keys and close requests that
// reach `window` meanwhile are dropped, never kept for later.
void SleepKeepingWindowDrawn(CWnd& window, unsigned milliseconds);
