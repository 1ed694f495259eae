// Discovery on the system's SetupAPI, against USB devices written to the registry as
// the system's device manager keeps them.
#include "../../app/LoaderState.h"
#include "../../discovery/FindController.h"
#include "../../platform/debug_output.h"
#include "FakeUsbDevices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::wstring Missing = ControllerMissingText;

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
