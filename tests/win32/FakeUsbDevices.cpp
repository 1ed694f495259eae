/*
 * Creates registry keys that SetupAPI takes for USB devices, and deletes them again by their
 * vendor prefix. WriteFakeDevices removes the earlier ones first, then gives each device a key
 * made of its ids and serial number, with the class as a plain value and the other texts as
 * property subkeys. The keys are under HKEY_LOCAL_MACHINE, so the process needs write access
 * there. A failed write throws, while a failed removal is passed over.
 */
#include "FakeUsbDevices.h"

#include "../../platform/services/text.h"
#include "../../platform/windows/setupapi.h"

#include <stdexcept>

namespace {

const std::wstring UsbDevices = L"System\\CurrentControlSet\\Enum\\USB";
// Our devices' vendor, so that only what we wrote is removed.
const std::wstring Vendor = L"VID_5AFE";
const std::wstring PortsClass = L"{4d36e978-e325-11ce-bfc1-08002be10318}";

void Require(LSTATUS status) {
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error("registry write failed: " + std::to_string(status));
    }
}

// Gives a path such as Properties\{guid}\0004, with the property's number as at least four
// hexadecimal digits. The GUID with its braces takes 38 characters and a null, which fits the 40.
std::wstring PropertyKeyName(const DEVPROPKEY& key) {
    wchar_t guid[40] = {};
    StringFromGUID2(key.fmtid, guid, 40);
    wchar_t pid[8] = {};
    swprintf_s(pid, 8, L"%04X", static_cast<unsigned>(key.pid));
    return std::wstring(L"Properties\\") + guid + L"\\" + pid;
}

void WriteString(HKEY key, const wchar_t* name, DWORD type, const std::wstring& value) {
    // The size is in bytes and includes the terminating null, as string values require: "COM5"
    // takes 10 bytes with two-byte characters.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    Require(
        RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()), bytes));
}

void WriteProperty(HKEY device, const DEVPROPKEY& key, const std::wstring& value) {
    HKEY property = nullptr;
    // Creates the missing levels of the path in the same call. The text then becomes this key's
    // unnamed default value.
    Require(RegCreateKeyExW(device, PropertyKeyName(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &property, nullptr));
    // The device manager keeps a property's type in the value type's low word.
    WriteString(property, nullptr, 0xFFFF0000 | DEVPROP_TYPE_STRING, value);
    RegCloseKey(property);
}

} // namespace

void RemoveFakeDevices() {
    HKEY usb = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UsbDevices.c_str(), 0, KEY_ALL_ACCESS, &usb) !=
        ERROR_SUCCESS) {
        return;
    }
    // Names are collected before anything is deleted, because a deletion during the enumeration
    // would shift the indexes and skip keys.
    std::vector<std::wstring> ours;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // Set afresh for each call: RegEnumKeyExW takes the buffer's size here and overwrites it
        // with the name's length.
        DWORD length = 256;
        if (RegEnumKeyExW(usb, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (std::wstring(name).starts_with(Vendor)) {
            ours.push_back(name);
        }
    }
    for (const std::wstring& key : ours) {
        RegDeleteTreeW(usb, key.c_str());
    }
    RegCloseKey(usb);
}

void WriteFakeDevices(const std::vector<FakeDevice>& devices) {
    RemoveFakeDevices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        wchar_t ids[64] = {};
        // The number is the device's place in the list. Zero padding keeps the order by name equal
        // to the list's order, where a plain 10 would sort before 2, and it lets two devices share
        // a serial number.
        swprintf_s(ids, 64, L"%s&PID_%04u", Vendor.c_str(), static_cast<unsigned>(i + 1));
        const std::wstring serialNumber =
            devices[i].serialNumber.empty() ? std::to_wstring(i + 1) : devices[i].serialNumber;
        const std::wstring path = UsbDevices + L"\\" + ids + L"\\" + serialNumber;
        HKEY device = nullptr;
        Require(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &device, nullptr));
        // Without a class the key still exists, but SetupAPI does not list the device.
        if (devices[i].hasClass) {
            WriteString(device, L"ClassGUID", REG_SZ, PortsClass);
        }
        // An absent text writes no key at all, so that it differs from an empty one.
        if (devices[i].description) {
            WriteProperty(device, DEVPKEY_Device_BusReportedDeviceDesc, *devices[i].description);
        }
        if (devices[i].friendlyName) {
            WriteProperty(device, DEVPKEY_Device_FriendlyName, *devices[i].friendlyName);
        }
        if (devices[i].location) {
            WriteProperty(device, DEVPKEY_Device_LocationInfo, *devices[i].location);
        }
        RegCloseKey(device);
    }
}
