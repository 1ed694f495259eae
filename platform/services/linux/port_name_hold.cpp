// Holding a tty's name: the tty open, made raw at once, as the port's own open does.
#include "../port_name_hold.h"

#include "../../windows/linux/serial_port_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PortNameHold::PortNameHold(const std::wstring& port) {
    const std::string path = serial::DevicePath(L"\\\\.\\" + port);
    // A pseudo-terminal's name goes to no device but another pseudo-terminal, and its
    // far side sees every open: it is left alone.
    struct stat device {};
    if (path.empty() ||
        (::stat(path.c_str(), &device) == 0 && serial::IsPseudoTerminalDevice(device))) {
        return;
    }
    // Neither exclusive nor locked: the transfer's own open in this process takes the
    // port for its use, and the search for other holders passes over this process.
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        // A tty echoes what arrives until it is made raw.
        serial::MakeLineRaw(fd);
    }
}

PortNameHold::~PortNameHold() {
    if (fd >= 0) {
        ::close(fd);
    }
}
