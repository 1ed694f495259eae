// The kernel's device events (uevents), as the netlink socket NETLINK_KOBJECT_UEVENT
// gives them: one datagram each, "ACTION@DEVPATH" and then "KEY=VALUE" fields, each
// ended by a NUL. They are what the window hears of a serial port that arrives or goes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct KernelDeviceEvent {
    std::string action;    // add, remove, bind, unbind, change, move...
    std::string devpath;   // the device's path under /sys
    std::string subsystem; // tty, usb...
};

// The event that one datagram holds, or nothing when it holds none (udev's own messages,
// which begin with "libudev", or a datagram cut short).
std::optional<KernelDeviceEvent> ParseKernelDeviceEvent(std::string_view datagram);

// A tty or a USB device (or one of its interfaces) was added or removed: what discovery
// finds may have changed.
bool ChangesSerialPorts(const KernelDeviceEvent& event);

// What one read of every datagram waiting on the socket held.
struct DeviceEventBurst {
    // Some event changed serial ports, or events were lost while the socket's buffer was
    // full, so that the ports may have changed unheard.
    bool changesSerialPorts = false;
    // The last event that changed serial ports: whether it was an arrival, and its path.
    bool lastArrived = false;
    std::string lastDevpath;
    // The socket's far side has closed, or the socket failed: nothing more will come.
    bool ended = false;
};

// Reads every datagram waiting on `socket`, which does not block, so that a plug's or an
// unplug's several events are answered once. On a netlink socket only the kernel's own
// datagrams count.
DeviceEventBurst ReadDeviceEventBurst(int socket);

// A socket on which the kernel's device events arrive, non-blocking and close-on-exec:
// the netlink socket, or what a test put in its place. -1, with errno set, when none can
// be had. The caller owns it.
int OpenKernelDeviceEvents();

// Put in place of the netlink socket by tests: returns a socket of the caller's own that
// carries datagrams in the kernel's format.
using DeviceEventSource = std::function<int()>;
void SetDeviceEventSourceForTesting(DeviceEventSource source);
