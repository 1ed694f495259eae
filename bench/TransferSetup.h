// What the transfer benchmarks share: the records they send, the line file that holds
// them, and the two senders they compare, the loader's worker and a plain write loop.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class SimulatedController;

namespace bench {

// Records of one length, so that a count of records is a count of bytes: 43 characters
// and the line feed.
constexpr std::size_t RecordBytes = 44;

// `count` records, each with its line feed, each with an address of its own.
std::vector<std::string> MakeRecords(std::size_t count);

// The bytes the line file of the records makes on the line: the records, then the end
// record.
std::string WireBytes(const std::vector<std::string>& records);

// Writes the records as a line file named `name` in the temporary folder, followed by
// the end record (sent after them) and the processor record (which the loader does not
// send), and gives its path.
std::string WriteLineFile(const std::vector<std::string>& records, const std::string& name);

// Sends the file to the port through TransferWorker, on a thread of its own, and waits
// until `controller` has received every record. False when the transfer failed or the
// records did not all arrive.
bool SendWithWorker(const std::string& path, const std::wstring& portName, std::size_t records,
                    const SimulatedController& controller);

// Writes each record with one write call to `device`, set to raw mode, and waits until
// `controller` has received them all. False when a write failed or the bytes did not all
// arrive.
bool SendWithPlainWrites(const std::string& device, const std::vector<std::string>& records,
                         const SimulatedController& controller);

} // namespace bench
