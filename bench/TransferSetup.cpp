/*
 * Makes Intel HEX records of equal length and sends them to a simulated controller, either through
 * the loader's worker or with bare write calls. The worker takes them from a file, which has to be
 * written first, and shares its record count and outcome through the global loaderState. Both
 * senders block until the controller has the records' bytes, sending fails or the arrival limit
 * runs out.
 */
#include "TransferSetup.h"

#include "../platform/services/text.h"
#include "../programming/TransferWorker.h"
#include "../simulator/SimulatedController.h"
#include "../state/LoaderState.h"
#include "support/IntelHex.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Long enough for the slowest line the benchmarks use to carry what they send.
constexpr auto ArrivalLimit = 600s;

} // namespace

std::vector<std::string> bench::MakeRecords(std::size_t count) {
    static const std::string Data = {'\x21', '\x46', '\x01', '\x36', '\x01', '\x21',
                                     '\x47', '\x01', '\x36', '\x00', '\x7E', '\xFE',
                                     '\x09', '\xD2', '\x19', '\x01'};
    std::vector<std::string> records;
    for (std::size_t i = 0; i < count; ++i) {
        // The address wraps to stay within four hex digits: record 4095 gets 0xFFF0, record 4096
        // gets 0 again.
        records.push_back(IntelHexRecord(0x00, static_cast<unsigned>((i * 16) % 0x10000), Data) +
                          "\n");
    }
    return records;
}

std::string bench::WireBytes(const std::vector<std::string>& records) {
    std::string wire;
    for (const std::string& r : records) {
        wire += r;
    }
    return wire + IntelHexEndRecord() + "\n";
}

std::string bench::WriteLineFile(const std::vector<std::string>& records, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path, std::ios::binary);
    for (const std::string& r : records) {
        out << r;
    }
    // A file of Intel HEX records ends with its end record, or the loader refuses it.
    out << IntelHexEndRecord() << "\n;PIC18F4550\n";
    return path;
}

bool bench::SendWithWorker(const std::string& path, const std::wstring& portName,
                           std::size_t records, const SimulatedController& controller) {
    // Set before the worker starts; 600 records give 601.
    loaderState.TotalRecords = static_cast<std::uint32_t>(records + 1); // and the end record
    StartTransferWorker(WidenAnsi(path), portName).thread.join();
    // Read only after the join, when the outcome is final. A failed transfer skips the wait, which
    // counts the records without the end record: 600 need 26400 bytes.
    return loaderState.LastOutcome.load() == TransferOutcome::Sent &&
           controller.WaitForBytes(records * RecordBytes, ArrivalLimit);
}

bool bench::SendWithPlainWrites(const std::string& device, const std::vector<std::string>& records,
                                const SimulatedController& controller) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    // Raw mode stops the terminal from turning a line feed into two characters, which would upset
    // the byte count.
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    bool written = true;
    for (const std::string& r : records) {
        // A short write counts as a failure too; the rest is not retried.
        if (::write(fd, r.data(), r.size()) != static_cast<ssize_t>(r.size())) {
            written = false;
            break;
        }
    }
    const bool arrived =
        written && controller.WaitForBytes(records.size() * RecordBytes, ArrivalLimit);
    ::close(fd);
    return arrived;
}
