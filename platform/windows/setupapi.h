// The device-list operations of discovery, under their SetupAPI names. What they list
// comes from a device source: Linux sysfs for the loader, a simulated list for tests
// and the demo.
#pragma once

#include "win_types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "win32_names/setupapi_names.h"
#else
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

struct DEVPROPKEY {
    GUID fmtid;
    DWORD pid;
};

using DEVPROPTYPE = DWORD;
using HDEVINFO = void*;
using HMODULE = void*;
using FARPROC = void (*)();

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    std::uintptr_t Reserved;
};

constexpr DWORD DIGCF_PRESENT = 0x2;
constexpr DWORD DIGCF_ALLCLASSES = 0x4;
constexpr DEVPROPTYPE DEVPROP_TYPE_STRING = 0x12;

extern const DEVPROPKEY DEVPKEY_Device_BusReportedDeviceDesc;
extern const DEVPROPKEY DEVPKEY_Device_FriendlyName;
extern const DEVPROPKEY DEVPKEY_Device_LocationInfo;

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const wchar_t* enumerator, void* parent,
                              DWORD flags);
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* data);
// Fills `buffer` with the property as a NUL-terminated wide string; fails when the
// device lacks the property or the value does not fit `bufferSize` bytes.
BOOL SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* data, const DEVPROPKEY* key,
                               DEVPROPTYPE* type, BYTE* buffer, DWORD bufferSize,
                               DWORD* requiredSize, DWORD flags);
// Fills `buffer` with the device's instance id, NUL-terminated; fails when it does not fit
// `bufferChars` characters.
BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO set, SP_DEVINFO_DATA* data, wchar_t* buffer,
                                 DWORD bufferChars, DWORD* requiredChars);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

using PFN_SetupDiGetDevicePropertyW = decltype(&SetupDiGetDevicePropertyW);

// The layer's own table of modules and procedures stands in for the loader's look-up
// of a procedure by name.
HMODULE GetModuleHandleW(const wchar_t* moduleName);
FARPROC GetProcAddress(HMODULE module, const char* procedureName);
#endif

// One present USB device as a device source reports it.
struct UsbDeviceRecord {
    UsbDeviceRecord() = default;
    UsbDeviceRecord(std::optional<std::wstring> description, std::optional<std::wstring> friendly,
                    std::optional<std::wstring> instance = std::nullopt,
                    std::optional<std::wstring> location = std::nullopt)
        : busReportedDescription(std::move(description)), friendlyName(std::move(friendly)),
          instanceId(std::move(instance)), locationInfo(std::move(location)) {}

    std::optional<std::wstring> busReportedDescription;
    std::optional<std::wstring> friendlyName;
    // As the system names a USB device: "USB\\VID_vvvv&PID_pppp\\" and its serial number,
    // or a text of the system's own holding a "&" for a device without one.
    std::optional<std::wstring> instanceId;
    // Where the device is plugged in: the path of hub ports that leads to it.
    std::optional<std::wstring> locationInfo;
};

class UsbDeviceSource {
public:
    virtual ~UsbDeviceSource() = default;
    // The present devices in the source's own order, or nothing when the list is
    // unavailable.
    virtual std::optional<std::vector<UsbDeviceRecord>> PresentDevices() = 0;
};

// Chooses where the device operations read from. With none chosen, the list is
// unavailable.
void UseUsbDeviceSource(std::shared_ptr<UsbDeviceSource> source);

// For tests: makes GetProcAddress fail for `procedureName`, as if the module lacked it.
void HideProcedureForTesting(const char* procedureName, bool hidden);
