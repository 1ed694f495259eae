// Discovery on the system's SetupAPI, against USB devices written to the registry as
// the system's device manager keeps them.
#include "../../discovery/FindController.h"
#include "../../discovery/UsbSerialPorts.h"
#include "../../platform/services/escaped_text.h"
#include "../../platform/windows/debug_output.h"
#include "../../state/LoaderState.h"
#include "../support/DiscoveryCases.h"
#include "../support/HostileTexts.h"
#include "FakeUsbDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace {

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
    std::vector<FakeDevice> fakes;
    for (const DiscoveryDevice& device : GetParam().devices) {
        fakes.push_back({device.description, device.friendlyName});
    }
    WriteFakeDevices(fakes);
    loaderState.ControllerFound = !GetParam().found; // every run starts afresh
    EXPECT_EQ(FindController(), GetParam().port);
    EXPECT_EQ(loaderState.ControllerFound, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Devices, RegistryDiscoveryTest, ::testing::ValuesIn(DiscoveryCases()),
                         DiscoveryCaseName);

// SetupAPI lists a device only under its device class.
TEST_F(RegistryDiscoveryTest, DeviceWithoutClassIsNotListed) {
    WriteFakeDevices({{L"QVX A", Serial, false}});
    loaderState.ControllerFound = true;
    EXPECT_EQ(FindController(), std::wstring(ControllerMissingText));
    EXPECT_FALSE(loaderState.ControllerFound);
}

TEST_F(RegistryDiscoveryTest, WritesOneDebuggerLinePerFoundController) {
    WriteFakeDevices({{L"Hub", L"Hub (x)"}, {L"QVX A", Serial}});
    EXPECT_EQ(FindController(), L"COM7");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"    Device Friendly Name: \"USB Serial Device (COM7)\"\n");
}

// The system's own swprintf_s would end the program here.
TEST_F(RegistryDiscoveryTest, LongFriendlyNameIsCutInTheDebuggerLineOnly) {
    const std::wstring name = std::wstring(300, L'N') + L" (COM9)";
    WriteFakeDevices({{L"QVX A", name}});
    EXPECT_EQ(FindController(), L"COM9");
    EXPECT_TRUE(loaderState.ControllerFound);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 254u);
    EXPECT_EQ(lines[0].substr(0, 29), L"    Device Friendly Name: \"NN");
}

// What a device reports reaches the loader through SetupAPI exactly, a surrogate without
// its partner too, and a terminal shows it escaped. Its serial number is part of a
// registry key's name, which holds no backslash and is written here as the device gave it
// where it can be.
TEST_F(RegistryDiscoveryTest, ADevicesWordsAreListedExactlyAndShownEscaped) {
    for (const HostileText& hostile : HostileTexts()) {
        SCOPED_TRACE(hostile.name);
        const bool keyName = hostile.text.find(L'\\') == std::wstring::npos &&
                             hostile.text.find(L'&') == std::wstring::npos;
        WriteFakeDevices(
            {{hostile.text, Serial, true, keyName ? hostile.text : L"QVX-1", hostile.text}});
        const std::vector<UsbSerialPort> ports = ListUsbSerialPorts();
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_EQ(ports[0].port, L"COM7");
        EXPECT_EQ(ports[0].product, hostile.text);
        EXPECT_EQ(ports[0].usbPort, hostile.text);
        // The system keeps a device's instance ID, the serial number in it too, in capitals.
        std::wstring serialNumber = keyName ? hostile.text : L"QVX-1";
        std::transform(serialNumber.begin(), serialNumber.end(), serialNumber.begin(),
                       [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
        EXPECT_EQ(ports[0].serialNumber, serialNumber);
        EXPECT_EQ(EscapeControls(ports[0].product), hostile.shown);
    }
}
