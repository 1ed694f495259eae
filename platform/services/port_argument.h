// The --port argument of qvx-flash: which serial port it names (each side its own).
#pragma once

#include <string>

struct PortArgument {
    enum class Verdict { Port, Malformed, NotATerminal };
    Verdict verdict;
    std::string name;    // the port under /dev, such as "ttyACM0" or "pts/3", for Port
    std::string problem; // what is wrong, for the others
};

// Takes NAME, \\.\NAME or /dev/NAME. The name must resolve, links followed, to a
// character device under /dev that is a terminal; `..` and any other path are refused.
// A port that does not exist, or that this user may not open, is left for the open to
// report.
PortArgument ResolvePortArgument(const std::string& argument);

// What --help says of --port: the port names of this system.
extern const char* const PortOptionHelp;
