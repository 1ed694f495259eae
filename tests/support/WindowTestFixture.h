// The main window built offscreen from its template, with the layer's hooks in place:
// message boxes are answered and recorded, the file dialog chooses what the test says,
// and debugger lines are collected.
#pragma once

#include "../../app/CQVXBootloaderDlg.h"
#include "../../platform/windows/file_dialog.h"
#include "../../platform/windows/linux/simulated_usb_devices.h"
#include "../../state/LoaderState.h"
#include "LoaderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class WindowTest : public LoaderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window as DoModal would, without its modal loop.
    void OpenWindow();
    CWnd& Control(int id) const;
    // Clicks a control as a person would, through its Qt button.
    void Click(int id) const;

    void WithController(const std::wstring& port);
    void WithoutController();
    // The next file dialog chooses `path`, or is cancelled.
    void NextFileChoice(std::optional<std::wstring> path);

    std::shared_ptr<SimulatedUsbDevices> devices = std::make_shared<SimulatedUsbDevices>();
    std::unique_ptr<CQVXBootloaderDlg> dialog;
    std::vector<FileDialogRequest> fileDialogRequests;

private:
    std::optional<std::wstring> nextChoice;
};
