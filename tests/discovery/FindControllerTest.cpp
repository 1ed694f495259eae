/*
 * Runs FindController against a simulated USB device list and checks the port text it returns, the
 * ControllerFound flag it leaves in loaderState, and the lines it sends to the debugger. The
 * fixture installs the device list and a hook that collects debugger lines before each test, and
 * takes both out afterwards. A test therefore sets its devices first, then calls FindController,
 * then reads the flag and the lines.
 */
#include "../../discovery/FindController.h"
#include "../../platform/windows/debug_output.h"
#include "../../platform/windows/linux/simulated_usb_devices.h"
#include "../../state/LoaderState.h"
#include "../support/DiscoveryCases.h"

#include <gtest/gtest.h>

namespace {

const std::wstring Serial = L"USB Serial Device (COM3)";

class FindControllerTest : public ::testing::TestWithParam<DiscoveryCase> {
protected:
    void SetUp() override {
        // The hook holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture and its vector are gone.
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
    std::vector<UsbDeviceRecord> records;
    for (const DiscoveryDevice& device : GetParam().devices) {
        records.push_back({device.description, device.friendlyName});
    }
    devices->SetDevices(records);
    // Starting from the opposite of the expected value shows that FindController writes the flag
    // both ways.
    loaderState.ControllerFound = !GetParam().found; // every run starts afresh
    EXPECT_EQ(FindController(), GetParam().port);
    EXPECT_EQ(loaderState.ControllerFound, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Devices, FindControllerTest, ::testing::ValuesIn(DiscoveryCases()),
                         DiscoveryCaseName);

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
    // Uncut, the line would hold 27 characters of prefix, 307 of name and 2 of ending, 336 in all.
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
