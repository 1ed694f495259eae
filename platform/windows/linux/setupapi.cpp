/*
 * Answers SetupDi device queries from a snapshot of USB records. SetupDiGetClassDevsW puts the
 * devices its source reports into a heap object whose address is the handle; enumeration writes an
 * index into DevInst, and the property and instance id calls use that to find the record again.
 * One handle must therefore serve the whole sequence, until SetupDiDestroyDeviceInfoList frees it.
 * The module and procedure lookups serve callers that find the property function at run time.
 * Threads share the source and the hidden names under one mutex.
 */
#include "../setupapi.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <set>
#include <string_view>

const DEVPROPKEY DEVPKEY_Device_BusReportedDeviceDesc = {
    {0x540B947E, 0x8B40, 0x45BC, {0xA8, 0xA2, 0x6A, 0x0B, 0x89, 0x4C, 0xBD, 0xA2}}, 4};
// This key and the next share one GUID and differ only in the pid, 14 against 15, so a match must
// compare both parts.
const DEVPROPKEY DEVPKEY_Device_FriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};
const DEVPROPKEY DEVPKEY_Device_LocationInfo = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 15};

namespace {

// Filled once and not changed afterwards, so a DevInst keeps naming the same record while devices
// come and go.
struct DeviceInfoSet {
    std::vector<UsbDeviceRecord> devices;
};

std::mutex stateMutex;
std::shared_ptr<UsbDeviceSource> currentSource;
// The transparent comparator lets GetProcAddress look up a const char* without building a string.
std::set<std::string, std::less<>> hiddenProcedures;

struct Module {
    const wchar_t* name;
};
// The address of this one object is the module handle, and GetProcAddress recognises it by that
// address alone.
Module setupApiModule{L"setupapi.dll"};

bool SameKey(const DEVPROPKEY& a, const DEVPROPKEY& b) {
    return a.pid == b.pid && std::memcmp(&a.fmtid, &b.fmtid, sizeof(GUID)) == 0;
}

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

void UseUsbDeviceSource(std::shared_ptr<UsbDeviceSource> source) {
    std::lock_guard lock(stateMutex);
    currentSource = std::move(source);
}

void HideProcedureForTesting(const char* procedureName, bool hidden) {
    std::lock_guard lock(stateMutex);
    if (hidden) {
        hiddenProcedures.insert(procedureName);
    } else {
        hiddenProcedures.erase(std::string(procedureName));
    }
}

HMODULE GetModuleHandleW(const wchar_t* moduleName) {
    if (moduleName != nullptr && EqualsIgnoringAsciiCase(moduleName, setupApiModule.name)) {
        return &setupApiModule;
    }
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* procedureName) {
    if (module != &setupApiModule || procedureName == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(stateMutex);
    if (hiddenProcedures.count(procedureName) != 0) {
        return nullptr;
    }
    if (std::strcmp(procedureName, "SetupDiGetDevicePropertyW") == 0) {
        return reinterpret_cast<FARPROC>(&SetupDiGetDevicePropertyW);
    }
    return nullptr;
}

HDEVINFO SetupDiGetClassDevsW(const GUID* /*classGuid*/, const wchar_t* enumerator,
                              void* /*parent*/, DWORD /*flags*/) {
    std::shared_ptr<UsbDeviceSource> source;
    {
        std::lock_guard lock(stateMutex);
        // Copied under the lock but queried outside it: a slow query holds up no other thread, and
        // the source stays alive even if it is replaced meanwhile.
        source = currentSource;
    }
    if (source == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    auto* set = new DeviceInfoSet;
    // Only the USB bus is known to this layer; any other enumerator lists nothing.
    if (enumerator != nullptr && EqualsIgnoringAsciiCase(enumerator, L"USB")) {
        // No value means the query failed and gives an invalid handle; an empty list is a success
        // and gives a valid handle with nothing to enumerate.
        auto devices = source->PresentDevices();
        if (!devices) {
            delete set;
            return INVALID_HANDLE_VALUE;
        }
        set->devices = std::move(*devices);
    }
    return set;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, SP_DEVINFO_DATA* data) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || data == nullptr ||
        data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        return FALSE;
    }
    const auto* set = static_cast<DeviceInfoSet*>(handle);
    // This ends the caller's loop: a set of two devices answers indexes 0 and 1 and returns FALSE
    // for 2.
    if (index >= set->devices.size()) {
        return FALSE;
    }
    data->ClassGuid = GUID{};
    data->DevInst = index;
    data->Reserved = 0;
    return TRUE;
}

BOOL SetupDiGetDevicePropertyW(HDEVINFO handle, SP_DEVINFO_DATA* data, const DEVPROPKEY* key,
                               DEVPROPTYPE* type, BYTE* buffer, DWORD bufferSize,
                               DWORD* requiredSize, DWORD /*flags*/) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || data == nullptr || key == nullptr) {
        return FALSE;
    }
    const auto* set = static_cast<DeviceInfoSet*>(handle);
    if (data->DevInst >= set->devices.size()) {
        return FALSE;
    }
    const UsbDeviceRecord& device = set->devices[data->DevInst];
    const std::optional<std::wstring>* value = nullptr;
    if (SameKey(*key, DEVPKEY_Device_BusReportedDeviceDesc)) {
        value = &device.busReportedDescription;
    } else if (SameKey(*key, DEVPKEY_Device_FriendlyName)) {
        value = &device.friendlyName;
    } else if (SameKey(*key, DEVPKEY_Device_LocationInfo)) {
        value = &device.locationInfo;
    }
    // A null pointer means an unknown key, an empty optional a property this device lacks; both
    // fail before any output is written.
    if (value == nullptr || !value->has_value()) {
        return FALSE;
    }
    // Counted in bytes with the terminator: with the four-byte wchar_t of Linux, seven characters
    // need (7 + 1) * 4 = 32.
    const std::size_t bytes = ((*value)->size() + 1) * sizeof(wchar_t);
    if (requiredSize != nullptr) {
        *requiredSize = static_cast<DWORD>(bytes);
    }
    if (type != nullptr) {
        *type = DEVPROP_TYPE_STRING;
    }
    // Size and type are already stored, so a first call without a buffer returns FALSE yet tells
    // the caller how much to allocate.
    if (buffer == nullptr || bytes > bufferSize) {
        return FALSE;
    }
    std::memcpy(buffer, (*value)->c_str(), bytes);
    return TRUE;
}

BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO handle, SP_DEVINFO_DATA* data, wchar_t* buffer,
                                 DWORD bufferChars, DWORD* requiredChars) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || data == nullptr) {
        return FALSE;
    }
    const auto* set = static_cast<DeviceInfoSet*>(handle);
    if (data->DevInst >= set->devices.size()) {
        return FALSE;
    }
    const std::optional<std::wstring>& id = set->devices[data->DevInst].instanceId;
    if (!id) {
        return FALSE;
    }
    // Counted in characters, unlike the property call: an id of 20 characters needs 21.
    const std::size_t chars = id->size() + 1;
    if (requiredChars != nullptr) {
        *requiredChars = static_cast<DWORD>(chars);
    }
    if (buffer == nullptr || chars > bufferChars) {
        return FALSE;
    }
    std::wmemcpy(buffer, id->c_str(), chars);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    delete static_cast<DeviceInfoSet*>(handle);
    return TRUE;
}
