/*
 * Turns a port argument into a name relative to /dev, or refuses it with a verdict and a reason.
 * The text is checked first, then links are resolved, and the target must still lie under /dev and
 * be a terminal's character device. The device itself is never opened here.
 */
#include "../port_argument.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

const char* const PortOptionHelp =
    "The controller's port: NAME, /dev/NAME or \\\\.\\NAME, such as ttyACM0 "
    "(default: found as \"Scan for Controller\" does)";

namespace {

bool HasDotDotOrEmptyPart(const std::string& name) {
    std::size_t start = 0;
    // Equality is let through so that a trailing slash counts as an empty part: for "a/" the first
    // pass takes "a" and moves `start` to 2, the size, and the second finds "" and returns true.
    // For "a" `start` also becomes 2, past the size of 1, and the loop ends.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Told without opening the device, which could already change its lines: the kernel
// lists terminals in its tty class; pseudo-terminal slaves (majors 136 to 143) have no
// entry there.
bool IsTerminalDevice(dev_t device) {
    const unsigned major = ::major(device);
    if (major >= 136 && major <= 143) {
        return true;
    }
    const std::string entry = "/sys/dev/char/" + std::to_string(major) + ":" +
                              std::to_string(::minor(device)) + "/subsystem";
    char resolved[PATH_MAX];
    if (::realpath(entry.c_str(), resolved) == nullptr) {
        return false;
    }
    const std::string subsystem = resolved;
    // The slash belongs to the comparison: the last part of the resolved path must be exactly
    // "tty", not merely end in it.
    return subsystem.size() >= 4 && subsystem.compare(subsystem.size() - 4, 4, "/tty") == 0;
}

PortArgument Refuse(PortArgument::Verdict verdict, std::string problem) {
    return {verdict, {}, std::move(problem)};
}

} // namespace

PortArgument ResolvePortArgument(const std::string& argument) {
    const std::string devicePrefix = "\\\\.\\";
    const std::string devFolder = "/dev/";
    std::string name = argument;
    if (name.rfind(devicePrefix, 0) == 0) {
        name = name.substr(devicePrefix.size());
    } else if (name.rfind(devFolder, 0) == 0) {
        name = name.substr(devFolder.size());
    } else if (!name.empty() && name.front() == '/') {
        // Any other absolute path is refused here; otherwise "/tmp/x" would be looked up beneath
        // /dev.
        return Refuse(PortArgument::Verdict::Malformed, "not a port under /dev");
    }
    if (name.empty() || name.find('\0') != std::string::npos || HasDotDotOrEmptyPart(name)) {
        return Refuse(PortArgument::Verdict::Malformed, "not a port name");
    }

    const std::string path = devFolder + name;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        // Missing: the open reports it as the window would.
        return {PortArgument::Verdict::Port, name, {}};
    }
    const std::string target = resolved;
    if (target.rfind(devFolder, 0) != 0) {
        return Refuse(PortArgument::Verdict::NotATerminal, "leads out of /dev to " + target);
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return Refuse(PortArgument::Verdict::NotATerminal, "not a character device");
    }
    if (!IsTerminalDevice(st.st_rdev)) {
        return Refuse(PortArgument::Verdict::NotATerminal, "not a serial port");
    }
    // The resolved name is returned, not the one given: if "/dev/modem" links to "/dev/ttyACM0",
    // the result is "ttyACM0".
    return {PortArgument::Verdict::Port, target.substr(devFolder.size()), {}};
}
