// The window follows the controller as it is plugged in and unplugged, without a press:
// each change of the device list is announced as the kernel announces it, on the socket
// that the window's watch reads in place of the netlink socket.
#include "../../app/resource.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/device_notification.h"
#include "../../platform/windows/linux/simulated_device_events.h"
#include "simulator/SimulatedController.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/WindowTestFixture.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstring>

using namespace std::chrono_literals;

namespace {

const UsbDeviceRecord Hub{L"Hub", std::nullopt};

UsbDeviceRecord ControllerOn(const std::wstring& port) {
    return {L"QVX Bootloader", L"USB Serial Device (" + port + L")"};
}

// Runs the window's events until `condition` holds; false after the generous limit.
bool Soon(const std::function<bool()>& condition) {
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

class DeviceChange : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        events = std::make_unique<SimulatedDeviceEvents>(devices);
    }
    void TearDown() override {
        WindowTest::TearDown(); // the window first: its watch holds a socket of `events`
        events.reset();
    }
    // Every event has been read and answered: the window's loop has nothing left of them.
    void Settle() {
        ASSERT_TRUE(Soon([&] { return events->AllRead(); }));
        QCoreApplication::processEvents();
    }
    std::wstring PortText() const { return Control(IDC_PORT_TEXT).GetWindowText(); }
    bool ScanShown() const { return Control(IDC_SCAN).IsWindowVisible() != FALSE; }
    bool SendEnabled() const { return Control(IDC_SEND).IsWindowEnabled() != FALSE; }

    std::unique_ptr<SimulatedDeviceEvents> events;
    TempDir dir;
};

} // namespace

TEST_F(DeviceChange, PlugAndUnplugShowWithoutAPress) {
    devices->SetDevices({Hub});
    OpenWindow();
    ASSERT_EQ(events->OpenWatches(), 1);
    EXPECT_EQ(PortText(), ControllerMissingText);
    NextFileChoice(WidenAnsi(dir.Write("fw.hex", "A\nB\n;PIC18F4550\n").string()));
    Click(IDC_OPEN_FILE);
    EXPECT_FALSE(SendEnabled());

    // A plug is three events (the device, its interface, its tty), and one scan.
    long long reads = devices->Reads();
    devices->SetDevices({Hub, ControllerOn(L"ttyACM0")});
    ASSERT_TRUE(Soon([&] { return PortText() == L"ttyACM0"; }));
    Settle();
    EXPECT_EQ(devices->Reads(), reads + 1);
    EXPECT_FALSE(ScanShown());
    EXPECT_TRUE(SendEnabled());
    EXPECT_EQ(loaderState.ControllerPort, L"ttyACM0");
    EXPECT_TRUE(loaderState.ControllerFound);

    reads = devices->Reads();
    devices->SetDevices({Hub});
    ASSERT_TRUE(Soon([&] { return PortText() == ControllerMissingText; }));
    Settle();
    EXPECT_EQ(devices->Reads(), reads + 1);
    EXPECT_TRUE(ScanShown());
    EXPECT_FALSE(SendEnabled());
    EXPECT_FALSE(loaderState.ControllerFound);

    // Another controller, on the name the first one had.
    devices->SetDevices({Hub, ControllerOn(L"ttyACM0")});
    ASSERT_TRUE(Soon([&] { return PortText() == L"ttyACM0"; }));
    EXPECT_TRUE(SendEnabled());
}

TEST_F(DeviceChange, EventsThatComeDuringAScanBringAnotherScan) {
    // The device is there at the first event, its tty only once the window has looked:
    // the tty's event comes while the window scans, and is answered by a second scan.
    class TtyLate final : public UsbDeviceSource {
    public:
        explicit TtyLate(SimulatedDeviceEvents& events) : events(events) {}
        std::optional<std::vector<UsbDeviceRecord>> PresentDevices() override {
            if (++reads == 1) {
                events.Send(KernelEventDatagram("add", "/devices/usb1/1-1/1-1:1.0/tty/ttyACM0",
                                                "tty", {"DEVNAME=ttyACM0"}));
                return std::vector<UsbDeviceRecord>{Hub, {L"QVX Bootloader", std::nullopt}};
            }
            return std::vector<UsbDeviceRecord>{Hub, ControllerOn(L"ttyACM0")};
        }
        int reads = 0;

    private:
        SimulatedDeviceEvents& events;
    };
    devices->SetDevices({Hub});
    OpenWindow();
    auto late = std::make_shared<TtyLate>(*events);
    UseUsbDeviceSource(late);
    events->Send(KernelEventDatagram("add", "/devices/usb1/1-1", "usb", {"DEVTYPE=usb_device"}));
    ASSERT_TRUE(Soon([&] { return PortText() == L"ttyACM0"; }));
    Settle();
    EXPECT_EQ(late->reads, 2);
    EXPECT_FALSE(ScanShown());
}

TEST_F(DeviceChange, OnlyASerialPortThatArrivesOrGoesStartsAScan) {
    devices->SetDevices({Hub});
    OpenWindow();
    devices->SetChangeHook(nullptr); // the list changes unannounced
    devices->SetDevices({Hub, ControllerOn(L"ttyACM2")});

    struct Case {
        const char* what;
        WPARAM eventType;
        DWORD deviceType;
        GUID interfaceClass;
        bool scans;
    };
    const GUID usbDevices = {
        0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
    const std::vector<Case> cases = {
        {"a serial port's arrival", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE,
         GUID_DEVINTERFACE_COMPORT, true},
        {"a serial port's removal", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE,
         GUID_DEVINTERFACE_COMPORT, true},
        {"a removal asked for", 0x8001 /* DBT_DEVICEQUERYREMOVE */, DBT_DEVTYP_DEVICEINTERFACE,
         GUID_DEVINTERFACE_COMPORT, false},
        {"a port's legacy notice", DBT_DEVICEARRIVAL, 0x3 /* DBT_DEVTYP_PORT */, GUID{}, false},
        {"another interface class", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, usbDevices,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DEV_BROADCAST_DEVICEINTERFACE_W broadcast{};
        broadcast.dbcc_size = sizeof broadcast;
        broadcast.dbcc_devicetype = c.deviceType;
        broadcast.dbcc_classguid = c.interfaceClass;
        const long long reads = devices->Reads();
        EXPECT_EQ(dialog->SendMessageW(WM_DEVICECHANGE, c.eventType,
                                       reinterpret_cast<LPARAM>(&broadcast)),
                  TRUE);
        EXPECT_EQ(devices->Reads(), reads + (c.scans ? 1 : 0));
    }
    // The change of the device tree, which carries nothing.
    const long long reads = devices->Reads();
    dialog->SendMessageW(WM_DEVICECHANGE, 0x0007 /* DBT_DEVNODES_CHANGED */, 0);
    EXPECT_EQ(devices->Reads(), reads);
}

TEST_F(DeviceChange, DuringATransferNothingChanges) {
    SimulatedController::Options options;
    options.holdAfterBytes = 2000;
    SimulatedController controller(options);
    devices->SetDevices({Hub, ControllerOn(controller.PortName())});
    OpenWindow();
    std::string records;
    for (int i = 0; i < 3000; ++i) {
        records += "RECORD" + std::to_string(i) + "\n";
    }
    NextFileChoice(WidenAnsi(dir.Write("records.hex", records).string()));
    Click(IDC_OPEN_FILE);
    ASSERT_TRUE(SendEnabled());

    // Once the controller holds the loader: unplugged, then another plugged in, and back
    // to the window only once the watch has read all of it.
    const long long readsBefore = devices->Reads();
    int step = 0;
    bool seenUnchanged = false;
    QTimer sampler;
    sampler.setInterval(50ms);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!loaderState.TransferActive.load() || controller.Received().size() < 2000) {
            return;
        }
        switch (step) {
        case 0:
            devices->SetDevices({Hub});
            ++step;
            break;
        case 1:
            devices->SetDevices({Hub, ControllerOn(L"ttyACM7")});
            ++step;
            break;
        case 2:
            if (events->AllRead()) {
                seenUnchanged = PortText() == controller.PortName() && !ScanShown() &&
                                devices->Reads() == readsBefore;
                controller.Release();
                ++step;
            }
            break;
        default:
            break;
        }
    });
    sampler.start();
    Click(IDC_SEND);
    sampler.stop();

    EXPECT_EQ(step, 3);
    EXPECT_TRUE(seenUnchanged);
    // The finished view as a transfer leaves it, and no scan was kept for later.
    EXPECT_EQ(Control(IDC_STATUS_TEXT).GetWindowText(),
              L"Programming Complete: Controller should reboot.");
    EXPECT_TRUE(Control(IDC_STATUS_TEXT).IsWindowVisible());
    Settle();
    EXPECT_EQ(PortText(), L"none");
    EXPECT_TRUE(ScanShown());
    EXPECT_EQ(devices->Reads(), readsBefore);

    // The next plug after it is answered, once.
    devices->SetDevices({Hub});
    ASSERT_TRUE(Soon([&] { return PortText() == ControllerMissingText; }));
    Settle();
    EXPECT_EQ(devices->Reads(), readsBefore + 1);
}

TEST_F(DeviceChange, TheWatchEndsWithTheWindow) {
    devices->SetDevices({Hub});
    OpenWindow();
    ASSERT_EQ(events->OpenWatches(), 1);
    dialog->DestroyWindow();
    EXPECT_EQ(events->OpenWatches(), 0);
    devices->SetDevices({Hub, ControllerOn(L"ttyACM0")}); // heard by no one
    QCoreApplication::processEvents();

    // The same dialog built again watches again, and lets go when it goes.
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(events->OpenWatches(), 1);
    EXPECT_EQ(PortText(), L"ttyACM0");
    devices->SetDevices({Hub});
    ASSERT_TRUE(Soon([&] { return PortText() == ControllerMissingText; }));
    dialog.reset();
    EXPECT_EQ(events->OpenWatches(), 0);
}
