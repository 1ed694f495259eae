// Sends the chosen firmware file to the controller, record by record, on its own thread.
#pragma once

#include <cstdint>
#include <string>

// Runs one transfer with copies of the firmware path, the port name and the record count
// taken when it was handed over. It writes the shared state only while
// loaderState.TransferNumber still equals `transferNumber`: a worker given up after a
// stall never touches a newer transfer, and lets go of the port within a second.
void TransferWorker(std::wstring firmwarePath, std::wstring portName, std::uint32_t transferNumber,
                    std::uint32_t totalRecords);

#include <thread>

struct StartedTransfer {
    std::thread thread;
    std::uint32_t number;
};

// Hands a transfer over to a new worker thread as the shared state requires: LinesSent
// 0, TransferActive set and a new transfer number, all before the worker starts with its
// copies of the path, the port name and TotalRecords. The worker stops by that copy:
// a total that the window later substitutes for the percentage never reaches it.
StartedTransfer StartTransferWorker(std::wstring firmwarePath, std::wstring portName);

// Gives up a stalled transfer: it ends as failed, and its worker, should it still run,
// stops writing within a second, closes the port and leaves the shared state alone.
void GiveUpTransfer(std::uint32_t number);
