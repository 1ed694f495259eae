#include "UnitAtPort.h"

#include "../discovery/UsbSerialPorts.h"

std::wstring UnitAtPortProblem(const std::wstring& port, const UnitAtPort& unit) {
    for (const UsbSerialPort& entry : ListUsbSerialPorts()) {
        // A device going away reads without its attributes: only one that shows another
        // USB port or another serial number is another device.
        const bool otherUsbPort = !entry.usbPort.empty() && entry.usbPort != unit.usbPort;
        const bool otherSerialNumber = !unit.serialNumber.empty() && !entry.serialNumber.empty() &&
                                       entry.serialNumber != unit.serialNumber;
        if (entry.port != port || !(otherUsbPort || otherSerialNumber)) {
            continue;
        }
        const std::wstring unitName =
            unit.serialNumber.empty()
                ? L"the unit at USB port " + unit.usbPort
                : L"unit " + unit.serialNumber + L" at USB port " + unit.usbPort;
        return port + L" is no longer " + unitName +
               L": that unit went away, and another device has the port now. Nothing was "
               L"sent; plug the unit in again.";
    }
    return {};
}
