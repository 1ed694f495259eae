// The main window offscreen over the real USB device list, for the tools that the USB
// test bed runs against a machine with controllers attached.
#pragma once

#include "../app/CQVXBootloaderDlg.h"

#include <functional>
#include <string>

// Sets up the loader's resources and look, reads USB devices from /sys, and answers
// every message box by passing its text to `onMessage`. A QApplication must exist.
void PrepareLoaderOnRealUsb(std::function<void(const std::string& text)> onMessage);

// The port field's text, its line feeds written as \n.
std::string PortTextOf(CQVXBootloaderDlg& dialog);

// "shown" or "hidden".
const char* ScanButtonStateOf(CQVXBootloaderDlg& dialog);
