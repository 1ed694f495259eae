// Sends the chosen firmware file to the controller, record by record, on its own thread.
#pragma once

#include <cstdint>
#include <string>

// Runs one transfer with copies of the firmware path and the port name. It writes the
// shared state only while loaderState.TransferNumber still equals `transferNumber`: a
// worker given up after a stall never touches a newer transfer.
void TransferWorker(std::wstring firmwarePath, std::wstring portName, std::uint32_t transferNumber);
