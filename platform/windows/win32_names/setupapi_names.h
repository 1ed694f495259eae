// The device list on the system's SetupAPI.
#pragma once

#include "windows_names.h"

#include <setupapi.h>

// The device property keys are defined here, not imported.
#include <initguid.h>

#include <devpkey.h>

using PFN_SetupDiGetDevicePropertyW = decltype(&SetupDiGetDevicePropertyW);
