/*
 * Checks how kernel device announcements are parsed, judged for their effect on serial ports and
 * gathered into bursts. Sample datagrams are built as text and either parsed directly or sent
 * through a socket pair, whose reading end stands in for the netlink socket. The last test takes
 * its datagrams from a simulated device list instead, through the descriptor that
 * OpenKernelDeviceEvents returns. Order matters in the burst tests: a read takes what was sent
 * before it, so the later expectations depend on the earlier reads.
 */
#include "../../platform/windows/linux/kernel_device_events.h"
#include "../../platform/windows/linux/simulated_device_events.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Each path extends the one before it, the interface under its device and the tty under its
// interface, so a burst's lastDevpath tells at which level it ended.
const std::string Device = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
const std::string Interface = Device + "/1-2:1.0";
const std::string Tty = Interface + "/tty/ttyACM0";

// A USB serial device as the kernel announces its plug, one datagram per event.
std::vector<std::string> PlugEvents() {
    // Tests pick entries by index (0 the device, 2 the tty, 3 the interface's bind), so the order
    // must stay. The tty's is the last "add"; two binds follow it, which separates the last event
    // from the last one that counts.
    return {
        KernelEventDatagram("add", Device, "usb",
                            {"MAJOR=189", "MINOR=3", "DEVNAME=bus/usb/001/004",
                             "DEVTYPE=usb_device", "PRODUCT=1d6b/104/100", "TYPE=239/2/1",
                             "BUSNUM=001", "DEVNUM=004"},
                            2817),
        KernelEventDatagram("add", Interface, "usb",
                            {"DEVTYPE=usb_interface", "PRODUCT=1d6b/104/100", "TYPE=239/2/1",
                             "INTERFACE=2/2/1",
                             "MODALIAS=usb:v1D6Bp0104d0100dc00dsc00dp00ic02isc02ip01in00"},
                            2818),
        KernelEventDatagram("add", Tty, "tty", {"MAJOR=166", "MINOR=0", "DEVNAME=ttyACM0"}, 2819),
        KernelEventDatagram("bind", Interface, "usb", {"DEVTYPE=usb_interface", "DRIVER=cdc_acm"},
                            2820),
        KernelEventDatagram("bind", Device, "usb", {"DEVTYPE=usb_device", "DRIVER=usb"}, 2821),
    };
}

// The two ends of a datagram socket in place of the netlink socket.
class EventSocket {
public:
    // SOCK_SEQPACKET keeps each send a message of its own, as netlink does, and also lets the
    // reader see that the sender has closed. SOCK_NONBLOCK makes a read of an empty socket return
    // at once instead of hanging the test.
    EventSocket() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends), 0); }
    ~EventSocket() {
        close(ends[0]);
        // CloseSender leaves -1 here; closing the old number again could hit a descriptor opened
        // since.
        if (ends[1] >= 0) {
            close(ends[1]);
        }
    }
    void Send(const std::string& datagram) {
        // A failed assertion leaves only Send, not the test that called it.
        ASSERT_EQ(send(ends[1], datagram.data(), datagram.size(), 0),
                  static_cast<ssize_t>(datagram.size()));
    }
    void CloseSender() {
        close(ends[1]);
        ends[1] = -1;
    }
    // The descriptor stays owned by this object, so callers must not close it.
    int Reader() const { return ends[0]; }

private:
    int ends[2] = {-1, -1};
};

} // namespace

TEST(KernelDeviceEvents, DatagramsAreReadAsTheKernelWritesThem) {
    struct Case {
        const char* what;
        std::string datagram;
        bool parsed;
        bool changesSerialPorts;
    };
    // The raw datagrams need the s suffix: it keeps the NULs between the fields, where a
    // conversion from const char* would stop at the first. In the rows that must not parse,
    // changesSerialPorts is not looked at.
    const std::vector<Case> cases = {
        {"a USB device added", PlugEvents()[0], true, true},
        {"its interface added", PlugEvents()[1], true, true},
        {"its tty added", PlugEvents()[2], true, true},
        {"a driver bound to the interface", PlugEvents()[3], true, false},
        {"a tty removed", KernelEventDatagram("remove", Tty, "tty", {"DEVNAME=ttyACM0"}), true,
         true},
        {"a USB device removed", KernelEventDatagram("remove", Device, "usb"), true, true},
        // As this machine's kernel sent it when ptmx's uevent file was written.
        {"a tty changed",
         "change@/devices/virtual/tty/ptmx\0ACTION=change\0DEVPATH=/devices/virtual/tty/ptmx\0"
         "SUBSYSTEM=tty\0SYNTH_UUID=0\0MAJOR=5\0MINOR=2\0DEVNAME=ptmx\0DEVMODE=0666\0"
         "SEQNUM=866\0"s,
         true, false},
        {"a disk added", KernelEventDatagram("add", "/devices/virtual/block/loop0", "block"), true,
         false},
        {"udev's own message", "libudev\0\xfe\xed\xca\xfe\0\0\0\0"s, false, false},
        {"a header that the fields contradict",
         "add@/devices/x\0ACTION=remove\0DEVPATH=/devices/x\0SUBSYSTEM=tty\0"s, false, false},
        {"no subsystem", "add@/devices/x\0ACTION=add\0DEVPATH=/devices/x\0"s, false, false},
        {"no header", "ACTION=add\0DEVPATH=/devices/x\0SUBSYSTEM=tty\0"s, false, false},
        {"cut short in its header", "add@/devices/x"s, false, false},
        {"empty", ""s, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto event = ParseKernelDeviceEvent(c.datagram);
        ASSERT_EQ(event.has_value(), c.parsed);
        if (event) {
            EXPECT_EQ(ChangesSerialPorts(*event), c.changesSerialPorts);
            // rfind from position 0 asks whether the datagram starts with this text. The parsed
            // action and path must rebuild the header with its closing NUL, such as
            // "add@/devices/x" and a NUL.
            EXPECT_EQ(c.datagram.rfind(event->action + "@" + event->devpath + '\0', 0), 0u);
        }
    }
    const auto tty = ParseKernelDeviceEvent(PlugEvents()[2]);
    ASSERT_TRUE(tty);
    EXPECT_EQ(tty->action, "add");
    EXPECT_EQ(tty->devpath, Tty);
    EXPECT_EQ(tty->subsystem, "tty");
}

TEST(KernelDeviceEvents, APlugIsReadAsOneBurst) {
    EventSocket socket;
    for (const std::string& datagram : PlugEvents()) {
        socket.Send(datagram);
    }
    socket.Send(KernelEventDatagram("change", "/devices/virtual/tty/ptmx", "tty"));
    // Six datagrams wait in the socket at this point, five of the plug and one change, and a
    // single call reads them.
    const DeviceEventBurst plug = ReadDeviceEventBurst(socket.Reader());
    EXPECT_TRUE(plug.changesSerialPorts);
    EXPECT_TRUE(plug.lastArrived);
    EXPECT_EQ(plug.lastDevpath, Tty); // the binds and the change come after it, and do not count
    EXPECT_FALSE(plug.ended);

    // An empty socket is not a closed one: the sender is still open, so ended stays false.
    const DeviceEventBurst nothing = ReadDeviceEventBurst(socket.Reader());
    EXPECT_FALSE(nothing.changesSerialPorts); // all of it was read at once
    EXPECT_FALSE(nothing.ended);

    socket.Send(KernelEventDatagram("remove", Tty, "tty"));
    socket.Send(KernelEventDatagram("remove", Interface, "usb"));
    socket.Send(KernelEventDatagram("remove", Device, "usb"));
    // The removals run from the innermost outwards, so the last path is the device's and not the
    // tty's as in the plug.
    const DeviceEventBurst unplug = ReadDeviceEventBurst(socket.Reader());
    EXPECT_TRUE(unplug.changesSerialPorts);
    EXPECT_FALSE(unplug.lastArrived);
    EXPECT_EQ(unplug.lastDevpath, Device);

    // A waiting event and the end of the stream meet in one read. The bind alone changes no serial
    // port, so only ended is set.
    socket.Send(PlugEvents()[3]);
    socket.CloseSender();
    const DeviceEventBurst last = ReadDeviceEventBurst(socket.Reader());
    EXPECT_FALSE(last.changesSerialPorts);
    EXPECT_TRUE(last.ended);
}

TEST(KernelDeviceEvents, ASimulatedListAnnouncesItsChangesAsTheKernelDoes) {
    auto devices = std::make_shared<SimulatedUsbDevices>();
    // The hub is listed before the socket is opened and stays in each later list, so only the
    // controller's coming and going make a difference.
    devices->SetDevices({{L"Hub", std::nullopt}});
    SimulatedDeviceEvents events(devices);
    // The test owns this descriptor and closes it itself at the end.
    const int socket = OpenKernelDeviceEvents();
    ASSERT_GE(socket, 0);

    // The expected paths come from this record: "1-4.2" gives usb1/1-4.2 and its interface
    // 1-4.2:1.0, and the name in brackets gives tty/ttyACM3. The unplug ends at the device, so its
    // path stops at usb1/1-4.2.
    const UsbDeviceRecord controller{L"QVX Bootloader", L"USB Serial Device (ttyACM3)",
                                     std::nullopt, std::wstring(L"1-4.2")};
    devices->SetDevices({{L"Hub", std::nullopt}, controller});
    const DeviceEventBurst plug = ReadDeviceEventBurst(socket);
    EXPECT_TRUE(plug.changesSerialPorts);
    EXPECT_TRUE(plug.lastArrived);
    EXPECT_EQ(plug.lastDevpath, "/devices/platform/dummy_hcd.0/usb1/1-4.2/1-4.2:1.0/tty/ttyACM3");

    devices->SetDevices({{L"Hub", std::nullopt}, controller}); // no change: nothing said
    EXPECT_FALSE(ReadDeviceEventBurst(socket).changesSerialPorts);

    devices->SetDevices({{L"Hub", std::nullopt}});
    const DeviceEventBurst unplug = ReadDeviceEventBurst(socket);
    EXPECT_TRUE(unplug.changesSerialPorts);
    EXPECT_FALSE(unplug.lastArrived);
    EXPECT_EQ(unplug.lastDevpath, "/devices/platform/dummy_hcd.0/usb1/1-4.2");

    // Closing the reader's descriptor is enough for the simulation to count the watch as gone.
    EXPECT_EQ(events.OpenWatches(), 1);
    close(socket);
    EXPECT_EQ(events.OpenWatches(), 0);
}
