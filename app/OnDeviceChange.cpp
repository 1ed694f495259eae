#include "CQVXBootloaderDlg.h"

#include <cstring>

namespace {

// Serial ports are the only interfaces the window registered for; the system's other
// broadcasts (a port's legacy notice, a change of the device tree) are left alone, so
// that one plug makes one scan.
bool SerialPortArrivedOrWent(UINT eventType, DWORD_PTR data) {
    if (eventType != DBT_DEVICEARRIVAL && eventType != DBT_DEVICEREMOVECOMPLETE) {
        return false;
    }
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        return false;
    }
    const auto* portInterface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    return std::memcmp(&portInterface->dbcc_classguid, &GUID_DEVINTERFACE_COMPORT, sizeof(GUID)) ==
           0;
}

} // namespace

// What the window shows of the controller stays current without a press. A transfer's
// own view is left alone: it reports an unplug itself, and its finished view asks for a
// scan, which the controller's return after its reboot starts.
BOOL CQVXBootloaderDlg::OnDeviceChange(UINT eventType, DWORD_PTR data) {
    if (SerialPortArrivedOrWent(eventType, data) && !m_TransferHoldsWindow) {
        OnScanForController();
    }
    return TRUE;
}
