#include "../../discovery/FindController.h"
#include "../../app/LoaderState.h"
#include "../../platform/debug_output.h"
#include "../../platform/linux/simulated_usb_devices.h"

#include <gtest/gtest.h>

namespace {

const std::wstring Missing = ControllerMissingText;
const std::wstring Serial = L"USB Serial Device (COM3)";

struct DiscoveryCase {
    const char* name;
    std::vector<UsbDeviceRecord> devices;
    std::wstring port;
    bool found;
};

class FindControllerTest : public ::testing::TestWithParam<DiscoveryCase> {
protected:
    void SetUp() override {
        SetDebugOutputHook([this](const std::wstring& line) { lines.push_back(line); });
        UseUsbDeviceSource(devices);
    }
    void TearDown() override {
        SetDebugOutputHook(nullptr);
        UseUsbDeviceSource(nullptr);
        HideProcedureForTesting("SetupDiGetDevicePropertyW", false);
    }
    std::shared_ptr<SimulatedUsbDevices> devices = std::make_shared<SimulatedUsbDevices>();
    std::vector<std::wstring> lines;
};

} // namespace

TEST_P(FindControllerTest, GivesThePortTextAndWhetherAControllerMatched) {
    devices->SetDevices(GetParam().devices);
    loaderState.ControllerFound = !GetParam().found; // every run starts afresh
    EXPECT_EQ(FindController(), GetParam().port);
    EXPECT_EQ(loaderState.ControllerFound, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FindControllerTest,
    ::testing::Values(
        DiscoveryCase{"NoDevice", {}, Missing, false},
        DiscoveryCase{"LowerCase", {{L"qvx boot", Serial}}, Missing, false},
        DiscoveryCase{"NoBlank", {{L"QVX-Boot", Serial}}, Missing, false},
        DiscoveryCase{"ExactlyThePrefix", {{L"QVX ", Serial}}, L"COM3", true},
        DiscoveryCase{"ShorterThanFour", {{L"QVX", Serial}, {L"", Serial}}, Missing, false},
        DiscoveryCase{"NoDescription", {{std::nullopt, Serial}}, Missing, false},
        DiscoveryCase{
            "FirstOfTwoWins",
            {{L"QVX A", L"USB Serial Device (COM3)"}, {L"QVX B", L"USB Serial Device (COM4)"}},
            L"COM3",
            true},
        DiscoveryCase{"MatchWithoutFriendlyName", {{L"QVX A", std::nullopt}}, L"None found", true},
        DiscoveryCase{"FriendlyNameAfterOneWithout",
                      {{L"QVX A", std::nullopt}, {L"QVX B", L"USB Serial Device (COM5)"}},
                      L"COM5",
                      true},
        DiscoveryCase{"NoParenthesis", {{L"QVX A", L"QVX Loader"}}, L"", true},
        DiscoveryCase{"OnlyParenthesis", {{L"QVX A", L"(COM12)"}}, L"COM12", true},
        DiscoveryCase{
            "TwoParentheses", {{L"QVX A", L"Loader (rev B) (COM7)"}}, L"rev B COM7", true},
        DiscoveryCase{"TwoDigitPort", {{L"QVX A", L"USB Serial Device (COM10)"}}, L"COM10", true},
        DiscoveryCase{"OtherDevicesFirst",
                      {{L"Hub", std::nullopt}, {L"Mouse", L"HID"}, {L"QVX A", L"Device (ttyACM0)"}},
                      L"ttyACM0",
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindControllerTest, WritesOneDebuggerLinePerFoundController) {
    devices->SetDevices({{L"Hub", L"Hub (x)"}, {L"QVX A", Serial}});
    FindController();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"    Device Friendly Name: \"USB Serial Device (COM3)\"\n");
}

TEST_F(FindControllerTest, LongFriendlyNameIsCutInTheDebuggerLineOnly) {
    const std::wstring name = std::wstring(300, L'N') + L" (COM9)";
    devices->SetDevices({{L"QVX A", name}});
    EXPECT_EQ(FindController(), L"COM9");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 254u);
    EXPECT_EQ(lines[0].substr(0, 29), L"    Device Friendly Name: \"NN");
}

TEST_F(FindControllerTest, UnavailableListOrMissingReaderGivesNoneFound) {
    devices->SetDevices({{L"QVX A", Serial}});
    devices->SetUnavailable(true);
    loaderState.ControllerFound = true;
    EXPECT_EQ(FindController(), L"None found");
    EXPECT_FALSE(loaderState.ControllerFound);

    devices->SetUnavailable(false);
    HideProcedureForTesting("SetupDiGetDevicePropertyW", true);
    loaderState.ControllerFound = true;
    EXPECT_EQ(FindController(), L"None found");
    EXPECT_FALSE(loaderState.ControllerFound);
}

TEST_F(FindControllerTest, EachSerialPortNamesItsUnitBySerialNumberOrUsbPortPath) {
    struct Case {
        const char* name;
        UsbDeviceRecord device;
        std::wstring unit;
    };
    const std::wstring id = L"USB\\VID_1D6B&PID_0104\\";
    const std::wstring friendly = L"USB Serial Device (ttyACM0)";
    for (const Case& c : {
             Case{"SerialNumber", {L"QVX A", friendly, id + L"QVX-0001", L"1-2"}, L"QVX-0001"},
             Case{"NoSerialNumber", {L"QVX A", friendly, id + L"6&2a7b&0&2", L"1-2.3"}, L"1-2.3"},
             Case{"NeitherReadable", {L"QVX A", friendly, std::nullopt, L"1-2"}, L""},
             Case{"NoLocationEither", {L"QVX A", friendly, id + L"6&2a7b", std::nullopt}, L""},
             Case{"NotUnderAnyFolder", {L"QVX A", friendly, L"QVX-0001", L"1-2"}, L"1-2"},
         }) {
        SCOPED_TRACE(c.name);
        devices->SetDevices({c.device});
        const std::vector<UsbSerialPort> ports = ListUsbSerialPorts();
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_EQ(ports[0].port, L"ttyACM0");
        EXPECT_EQ(ports[0].unit, c.unit);
    }
}
