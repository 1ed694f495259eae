#include "../discovery/FindController.h"
#include "../discovery/UsbSerialPorts.h"
#include "../platform/services/escaped_text.h"
#include "../platform/services/json.h"
#include "../state/LoaderState.h"
#include "CommandOutput.h"
#include "Commands.h"

namespace {

// A device without a serial number, or one whose place is not known, has null.
void TextOrNull(JsonObject& object, const char* name, const std::wstring& text) {
    if (text.empty()) {
        object.Null(name);
    } else {
        object.Text(name, text);
    }
}

} // namespace

int ListCommand(std::FILE* out, bool json) {
    const std::wstring port = FindController();
    const std::vector<UsbSerialPort> ports = ListUsbSerialPorts();
    const int status = loaderState.ControllerFound ? 0 : 1;
    if (json) {
        std::vector<JsonObject> entries;
        for (const UsbSerialPort& entry : ports) {
            JsonObject object;
            object.Text("port", entry.port)
                .Text("product", entry.product)
                .Flag("controller", entry.controller);
            TextOrNull(object, "serial_number", entry.serialNumber);
            TextOrNull(object, "usb_port", entry.usbPort);
            entries.push_back(object);
        }
        PrintJson(out, JsonObject()
                           .Text("port", port)
                           .Flag("controller_found", loaderState.ControllerFound)
                           .Objects("serial_ports", entries));
        return status;
    }
    // Scripts read the first two lines; the list of ports follows them. The port text
    // stays on its line, even discovery's two-line failure text; a port's name comes from
    // the device and shows as it is, escaped.
    Print(out, L"Port: " +
                   (loaderState.ControllerFound ? EscapeControls(port) : EscapeLines(port, L" ")));
    std::fprintf(out, "Controller: %s\n", loaderState.ControllerFound ? "found" : "not found");
    std::fprintf(out, "Serial ports: %zu\n", ports.size());
    // One row per device: what the device says is escaped whole, its line feeds too.
    for (const UsbSerialPort& entry : ports) {
        std::wstring row =
            L"  " + EscapeControls(entry.port) + L": " +
            (entry.product.empty() ? L"(no product name)" : EscapeControls(entry.product));
        if (!entry.serialNumber.empty()) {
            row += L"  serial " + EscapeControls(entry.serialNumber);
        }
        if (!entry.usbPort.empty()) {
            row += L"  USB port " + EscapeControls(entry.usbPort);
        }
        Print(out, row + (entry.controller ? L"  <- controller" : L""));
    }
    return status;
}
