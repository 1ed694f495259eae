// Other work keeping every core busy, as on a user's laptop during a build: one spinning
// process per core, for as long as this object lives.
#pragma once

#include <sys/types.h>
#include <vector>

class BusyCores {
public:
    BusyCores();
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<pid_t> processes;
};
