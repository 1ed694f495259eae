#include "../discovery/FindController.h"
#include "../discovery/UsbSerialPorts.h"
#include "../platform/services/json.h"
#include "../state/LoaderState.h"
#include "CommandOutput.h"
#include "Commands.h"

#include <algorithm>

int ListCommand(std::FILE* out, bool json) {
    const std::wstring port = FindController();
    const std::vector<UsbSerialPort> ports = ListUsbSerialPorts();
    const int status = loaderState.ControllerFound ? 0 : 1;
    if (json) {
        std::vector<JsonObject> entries;
        for (const UsbSerialPort& entry : ports) {
            entries.push_back(JsonObject()
                                  .Text("port", entry.port)
                                  .Text("product", entry.product)
                                  .Flag("controller", entry.controller));
        }
        PrintJson(out, JsonObject()
                           .Text("port", port)
                           .Flag("controller_found", loaderState.ControllerFound)
                           .Objects("serial_ports", entries));
        return status;
    }
    // Scripts read the first two lines; the list of ports follows them. The port text
    // stays on its line, even discovery's two-line failure text.
    std::wstring portLine = port;
    std::replace(portLine.begin(), portLine.end(), L'\n', L' ');
    Print(out, L"Port: " + portLine);
    std::fprintf(out, "Controller: %s\n", loaderState.ControllerFound ? "found" : "not found");
    std::fprintf(out, "Serial ports: %zu\n", ports.size());
    for (const UsbSerialPort& entry : ports) {
        Print(out, L"  " + entry.port + L": " +
                       (entry.product.empty() ? L"(no product name)" : entry.product) +
                       (entry.controller ? L"  <- controller" : L""));
    }
    return status;
}
