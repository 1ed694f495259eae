// Which other processes have a serial port open.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace serial {

struct PortHolder {
    pid_t pid;
    std::string name; // the process's command name
};

// A process other than this one that has the character device `device` open, found
// through /proc/*/fd. Only the processes whose descriptors we may read are seen: all of
// them for root, one's own for anyone else.
std::optional<PortHolder> FindOtherHolder(dev_t device);

// True when the open port `fd` is held elsewhere: already in exclusive mode, or open in
// another process.
bool HeldElsewhere(int fd);

} // namespace serial
