// The --port argument on Windows: a COM port's name, as COM5 or \\.\COM5.
#include "../port_argument.h"

const char* const PortOptionHelp = "The controller's COM port: NAME or \\\\.\\NAME, such as COM3 "
                                   "(default: found as \"Scan for Controller\" does)";

PortArgument ResolvePortArgument(const std::string& argument) {
    const std::string devicePrefix = "\\\\.\\";
    std::string name = argument;
    if (name.rfind(devicePrefix, 0) == 0) {
        name = name.substr(devicePrefix.size());
    }
    // A device name has no folder in it; a missing port, or one that is not a serial
    // port, is left for the open and the line settings to report.
    if (name.empty() || name.find_first_of(std::string("\\/:\0", 4)) != std::string::npos) {
        return {PortArgument::Verdict::Malformed, {}, "not a port name"};
    }
    return {PortArgument::Verdict::Port, name, {}};
}
