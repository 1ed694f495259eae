// USB devices written to the registry as the system's device manager keeps them, where
// SetupAPI lists them (Wine lists no real USB devices of its own).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct FakeDevice {
    std::optional<std::wstring> description;
    std::optional<std::wstring> friendlyName;
    bool hasClass = true;
    std::wstring serialNumber = L""; // empty: its place in the list, counted from 1
    std::optional<std::wstring> location = std::nullopt;
};

// Replaces the fake devices with `devices`, listed in this order.
void WriteFakeDevices(const std::vector<FakeDevice>& devices);
void RemoveFakeDevices();
