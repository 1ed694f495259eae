// What discovery makes of a device list, the same on both sides: each side's test writes
// the devices where its own SetupAPI reads them and checks the same results.
#pragma once

#include "../../state/LoaderState.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// An empty optional means that the device lacks the property, which is a different case from an
// empty string.
struct DiscoveryDevice {
    std::optional<std::wstring> description; // the bus-reported description
    std::optional<std::wstring> friendlyName;
};

struct DiscoveryCase {
    const char* name;
    std::vector<DiscoveryDevice> devices;
    // With a match, the text expected is what follows the first opening parenthesis, without the
    // parentheses: "Loader (rev B) (COM7)" gives "rev B COM7", and "QVX Loader" gives an empty
    // text.
    std::wstring port;
    // True when a description begins with "QVX ", blank included, even if no port could be read
    // from a friendly name. So it can be true beside "None found" or an empty port.
    bool found;
};

inline std::vector<DiscoveryCase> DiscoveryCases() {
    const std::wstring missing = ControllerMissingText;
    // Devices that must not match carry this usable name, so a wrong match would show as COM3
    // instead of the missing text.
    const std::wstring serial = L"USB Serial Device (COM3)";
    return {
        {"NoDevice", {}, missing, false},
        {"LowerCase", {{L"qvx boot", serial}}, missing, false},
        {"NoBlank", {{L"QVX-Boot", serial}}, missing, false},
        {"ExactlyThePrefix", {{L"QVX ", serial}}, L"COM3", true},
        {"ShorterThanFour", {{L"QVX", serial}, {L"", serial}}, missing, false},
        {"NoDescription", {{std::nullopt, serial}}, missing, false},
        {"FirstOfTwoWins",
         {{L"QVX A", L"USB Serial Device (COM3)"}, {L"QVX B", L"USB Serial Device (COM4)"}},
         L"COM3",
         true},
        {"MatchWithoutFriendlyName", {{L"QVX A", std::nullopt}}, L"None found", true},
        {"FriendlyNameAfterOneWithout",
         {{L"QVX A", std::nullopt}, {L"QVX B", L"USB Serial Device (COM5)"}},
         L"COM5",
         true},
        {"NoParenthesis", {{L"QVX A", L"QVX Loader"}}, L"", true},
        {"OnlyParenthesis", {{L"QVX A", L"(COM12)"}}, L"COM12", true},
        {"TwoParentheses", {{L"QVX A", L"Loader (rev B) (COM7)"}}, L"rev B COM7", true},
        {"TwoDigitPort", {{L"QVX A", L"USB Serial Device (COM10)"}}, L"COM10", true},
        {"OtherDevicesFirst",
         {{L"Hub", std::nullopt}, {L"Mouse", L"HID"}, {L"QVX A", L"Device (ttyACM0)"}},
         L"ttyACM0",
         true},
    };
}

// The name becomes part of a GoogleTest test name, so each case needs a unique one without spaces
// or punctuation.
inline std::string DiscoveryCaseName(const ::testing::TestParamInfo<DiscoveryCase>& info) {
    return info.param.name;
}
