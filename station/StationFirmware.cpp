#include "StationFirmware.h"

#include "../firmware/FirmwareFileRefusal.h"
#include "../firmware/FirmwareRecords.h"
#include "../platform/services/path_name.h"
#include "../platform/services/sha256.h"
#include "../platform/services/text.h"

#include <optional>

namespace {

// All of the file's bytes; 0, or the errno of the open or read that failed.
int ReadAllBytes(const std::wstring& path, std::string& bytes) {
    FirmwareFile file;
    if (!file.Open(path)) {
        return file.ReadError();
    }
    char chunk[64 * 1024];
    for (std::streamsize got; (got = file.sgetn(chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return file.ReadError();
}

} // namespace

StationFirmware ReadStationFirmware(const std::string& file) {
    StationFirmware firmware;
    const std::wstring path = FullPathName(ArgumentText(file));
    std::string bytes;
    if (const int error = ReadAllBytes(path, bytes); error != 0) {
        // The scan says why, as every front end does, unless the file has come back.
        firmware.scan = ScanWholeFile(file, true);
        if (firmware.scan.problems.empty()) {
            firmware.scan.problems.push_back(CannotBeReadProblem(file, error));
        }
        return firmware;
    }
    // The copy keeps the file's own name, so that its kind and every message that names
    // it are the file's.
    auto copy = std::make_shared<const PrivateCopy>(PathFindFileNameW(path.c_str()), bytes);
    if (!copy->Failure().empty()) {
        firmware.scan = ScanWholeFile(file, true);
        firmware.scan.problems.push_back(L"the station cannot keep its own copy of the file "
                                         L"to send (" +
                                         copy->Failure() + L")");
        return firmware;
    }
    firmware.scan = ScanWholeFile(file, true, copy->Path());
    firmware.copy = std::move(copy);
    if (!firmware.scan.problems.empty()) {
        return firmware;
    }
    if (const std::optional<std::string> sha256 = Sha256OfFile(firmware.copy->Path())) {
        firmware.sha256 = *sha256;
    } else {
        firmware.scan.problems.push_back(
            UnsendableFileOnTerminal(ArgumentText(file) + L": cannot be read"));
    }
    return firmware;
}
