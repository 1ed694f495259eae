// Which other processes have a serial port open.
#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace serial {

struct PortHolder {
    pid_t pid;
    std::string name; // the process's command name
};

// A process other than this one that has the character device `port` (as stat gave it)
// open, found through /proc/*/fd: the device itself, not a file of the same name or
// number in another mount namespace's devpts. Only the processes whose descriptors we
// may read are seen: all of them for root, one's own for anyone else.
std::optional<PortHolder> FindOtherHolder(const struct stat& port);

// True when the open port `fd` is held elsewhere: already in exclusive mode, or open in
// another process.
bool HeldElsewhere(int fd);

} // namespace serial
