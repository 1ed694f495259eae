// Discovery on the system's SetupAPI, against USB devices written to the registry as
// the system's device manager keeps them.
#include "../../app/LoaderState.h"
#include "../../discovery/FindController.h"
#include "../../platform/debug_output.h"
#include "../../platform/setupapi.h"
#include "../../platform/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::wstring Missing = ControllerMissingText;
const std::wstring UsbDevices = L"System\\CurrentControlSet\\Enum\\USB";
// Our devices' vendor, so that the tests remove only what they wrote.
const std::wstring Vendor = L"VID_5AFE";
const std::wstring PortsClass = L"{4d36e978-e325-11ce-bfc1-08002be10318}";

struct FakeDevice {
    std::optional<std::wstring> description;
    std::optional<std::wstring> friendlyName;
    bool hasClass = true;
};

std::wstring PropertyKeyName(const DEVPROPKEY& key) {
    wchar_t guid[40] = {};
    StringFromGUID2(key.fmtid, guid, 40);
    wchar_t pid[8] = {};
    swprintf_s(pid, 8, L"%04X", static_cast<unsigned>(key.pid));
    return std::wstring(L"Properties\\") + guid + L"\\" + pid;
}

void WriteString(HKEY key, const wchar_t* name, DWORD type, const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                             bytes),
              ERROR_SUCCESS);
}

void WriteProperty(HKEY device, const DEVPROPKEY& key, const std::wstring& value) {
    HKEY property = nullptr;
    ASSERT_EQ(RegCreateKeyExW(device, PropertyKeyName(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &property, nullptr),
              ERROR_SUCCESS);
    // The device manager stores a property's type in the value type's low word.
    WriteString(property, nullptr, 0xFFFF0000 | DEVPROP_TYPE_STRING, value);
    RegCloseKey(property);
}

void RemoveFakeDevices() {
    HKEY usb = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UsbDevices.c_str(), 0, KEY_ALL_ACCESS, &usb) !=
        ERROR_SUCCESS) {
        return;
    }
    std::vector<std::wstring> ours;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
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
        wchar_t path[128] = {};
        swprintf_s(path, 128, L"%s\\%s&PID_%04u\\%u", UsbDevices.c_str(), Vendor.c_str(),
                   static_cast<unsigned>(i + 1), static_cast<unsigned>(i + 1));
        HKEY device = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &device, nullptr),
                  ERROR_SUCCESS);
        if (devices[i].hasClass) {
            WriteString(device, L"ClassGUID", REG_SZ, PortsClass);
        }
        if (devices[i].description) {
            WriteProperty(device, DEVPKEY_Device_BusReportedDeviceDesc, *devices[i].description);
        }
        if (devices[i].friendlyName) {
            WriteProperty(device, DEVPKEY_Device_FriendlyName, *devices[i].friendlyName);
        }
        RegCloseKey(device);
    }
}

struct DiscoveryCase {
    const char* name;
    std::vector<FakeDevice> devices;
    std::wstring port;
    bool found;
};

class RegistryDiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {
protected:
    void SetUp() override {
        SetDebugOutputHook([this](const std::wstring& line) { lines.push_back(line); });
    }
    void TearDown() override {
        SetDebugOutputHook(nullptr);
        RemoveFakeDevices();
    }
    std::vector<std::wstring> lines;
};

const std::wstring Serial = L"USB Serial Device (COM7)";

} // namespace

TEST_P(RegistryDiscoveryTest, GivesThePortTextAndWhetherAControllerMatched) {
    WriteFakeDevices(GetParam().devices);
    loaderState.ControllerFound = !GetParam().found; // every run starts afresh
    EXPECT_EQ(FindController(), GetParam().port);
    EXPECT_EQ(loaderState.ControllerFound, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RegistryDiscoveryTest,
    ::testing::Values(
        DiscoveryCase{"NoDevice", {}, Missing, false},
        DiscoveryCase{"LowerCase", {{L"qvx boot", Serial}}, Missing, false},
        DiscoveryCase{"NoBlank", {{L"QVX-Boot", Serial}}, Missing, false},
        DiscoveryCase{"ExactlyThePrefix", {{L"QVX ", Serial}}, L"COM7", true},
        DiscoveryCase{"NoDescription", {{std::nullopt, Serial}}, Missing, false},
        DiscoveryCase{"NotListedWithoutDeviceClass", {{L"QVX A", Serial, false}}, Missing, false},
        DiscoveryCase{
            "FirstOfTwoWins",
            {{L"QVX A", L"USB Serial Device (COM7)"}, {L"QVX B", L"USB Serial Device (COM8)"}},
            L"COM7",
            true},
        DiscoveryCase{"MatchWithoutFriendlyName", {{L"QVX A", std::nullopt}}, L"None found", true},
        DiscoveryCase{"FriendlyNameAfterOneWithout",
                      {{L"QVX A", std::nullopt}, {L"QVX B", L"USB Serial Device (COM5)"}},
                      L"COM5",
                      true},
        DiscoveryCase{"NoParenthesis", {{L"QVX A", L"QVX Loader"}}, L"", true},
        DiscoveryCase{
            "TwoParentheses", {{L"QVX A", L"Loader (rev B) (COM7)"}}, L"rev B COM7", true},
        DiscoveryCase{"TwoDigitPort", {{L"QVX A", L"USB Serial Device (COM10)"}}, L"COM10", true},
        DiscoveryCase{"OtherDevicesFirst",
                      {{L"Hub", std::nullopt}, {L"Mouse", L"HID"}, {L"QVX A", Serial}},
                      L"COM7",
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryDiscoveryTest, WritesOneDebuggerLinePerFoundController) {
    WriteFakeDevices({{L"Hub", L"Hub (x)"}, {L"QVX A", Serial}});
    EXPECT_EQ(FindController(), L"COM7");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"    Device Friendly Name: \"USB Serial Device (COM7)\"\n");
}
