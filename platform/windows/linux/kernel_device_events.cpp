#include "kernel_device_events.h"

#include "../hook.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

Hook<DeviceEventSource> sourceForTesting;

// The kernel's multicast group on NETLINK_KOBJECT_UEVENT (udev re-sends on group 2).
constexpr unsigned KernelEventGroup = 1;

// Larger than the kernel's largest uevent (its environment is at most 2048 bytes).
constexpr std::size_t DatagramBufferBytes = 8192;

// Room for the events of several controllers plugged in at once while the window is
// busy; a full buffer loses events, which then count as a change.
constexpr int ReceiveBufferBytes = 1 << 20;

// A socket that never runs dry (a storm of events) must not hold the window: what is
// left is read at the next turn of its loop, since the socket is still readable.
constexpr int MostDatagramsAtOnce = 1000;

} // namespace

std::optional<KernelDeviceEvent> ParseKernelDeviceEvent(std::string_view datagram) {
    const std::size_t headerEnd = datagram.find('\0');
    if (headerEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view header = datagram.substr(0, headerEnd);
    const std::size_t at = header.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == header.size()) {
        return std::nullopt;
    }
    KernelDeviceEvent event;
    std::size_t start = headerEnd + 1;
    while (start < datagram.size()) {
        std::size_t end = datagram.find('\0', start);
        if (end == std::string_view::npos) {
            end = datagram.size();
        }
        const std::string_view field = datagram.substr(start, end - start);
        const std::size_t equals = field.find('=');
        if (equals != std::string_view::npos) {
            const std::string_view key = field.substr(0, equals);
            const std::string_view value = field.substr(equals + 1);
            if (key == "ACTION") {
                event.action = value;
            } else if (key == "DEVPATH") {
                event.devpath = value;
            } else if (key == "SUBSYSTEM") {
                event.subsystem = value;
            }
        }
        start = end + 1;
    }
    // The header and the fields tell the same action and path in every kernel event.
    if (event.action != header.substr(0, at) || event.devpath != header.substr(at + 1) ||
        event.subsystem.empty()) {
        return std::nullopt;
    }
    return event;
}

bool ChangesSerialPorts(const KernelDeviceEvent& event) {
    return (event.action == "add" || event.action == "remove") &&
           (event.subsystem == "tty" || event.subsystem == "usb");
}

DeviceEventBurst ReadDeviceEventBurst(int socket) {
    DeviceEventBurst burst;
    std::vector<char> buffer(DatagramBufferBytes);
    for (int datagrams = 0; datagrams < MostDatagramsAtOnce; ++datagrams) {
        sockaddr_storage sender{};
        iovec part{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t length = recvmsg(socket, &message, MSG_DONTWAIT);
        if (length < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOBUFS) {
                burst.changesSerialPorts = true; // events were lost
                continue;
            }
            // All read; or the socket failed for good, and will carry nothing more.
            burst.ended = errno != EAGAIN && errno != EWOULDBLOCK;
            return burst;
        }
        if (length == 0 && message.msg_namelen == 0) {
            burst.ended = true;
            return burst;
        }
        // Another program may send to the socket's address: only the kernel's count.
        const auto* netlink = reinterpret_cast<const sockaddr_nl*>(&sender);
        if (netlink->nl_family == AF_NETLINK && netlink->nl_pid != 0) {
            continue;
        }
        if ((message.msg_flags & MSG_TRUNC) != 0) {
            continue;
        }
        const auto event = ParseKernelDeviceEvent(
            std::string_view(buffer.data(), static_cast<std::size_t>(length)));
        if (event && ChangesSerialPorts(*event)) {
            burst.changesSerialPorts = true;
            burst.lastArrived = event->action == "add";
            burst.lastDevpath = event->devpath;
        }
    }
    return burst;
}

int OpenKernelDeviceEvents() {
    if (const DeviceEventSource source = sourceForTesting.Get()) {
        return source();
    }
    const int fd =
        socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        return -1;
    }
    // The default is enough for a few plugs; a larger one is only a wish.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = KernelEventGroup;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void SetDeviceEventSourceForTesting(DeviceEventSource source) {
    sourceForTesting.Set(std::move(source));
}
