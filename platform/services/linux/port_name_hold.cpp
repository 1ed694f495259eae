// Holding a tty's name: the tty open, made raw at once, as the port's own open does.
#include "../port_name_hold.h"

#include "../../windows/linux/port_holders.h"
#include "../../windows/linux/serial_port_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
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
    if (fd < 0) {
        return;
    }
    // A tty echoes what arrives until it is made raw.
    const std::optional<termios> settingsFound = serial::MakeLineRaw(fd);
    if (serial::HeldElsewhere(fd)) {
        // Another program's port: it gets its line back as it had it, and the transfer's
        // open says who holds it.
        if (settingsFound) {
            ::tcsetattr(fd, TCSANOW, &*settingsFound);
        }
        ::close(fd);
        fd = -1;
    }
}

PortNameHold::~PortNameHold() {
    if (fd >= 0) {
        ::close(fd);
    }
}
