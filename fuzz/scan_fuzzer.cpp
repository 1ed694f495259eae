// Fuzzes the firmware scan: each input is a line file (scanned with its block copy) or
// a block file, and every result is checked against the format's rules, computed here
// independently: the count, the processor text, the copy's bytes, the old copy kept
// when a file cannot be copied whole, no temporary left in the folder, and the record
// where the Intel HEX check finds the file damaged.
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/services/text.h"
#include "../state/LoaderState.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string OldCopy = "the copy that was there before";

struct Expected {
    std::uint64_t records = 0;
    std::optional<std::string> processor;
    bool whole = true;
    std::string copy;
    std::vector<std::string> checked; // every record the Intel HEX check reads, in order
};

bool StartsWithPic(const std::string& text) {
    return text.rfind(";PIC", 0) == 0;
}

Expected LineFileRules(const std::string& data) {
    Expected e;
    std::string buffer(RecordBufferBytes, '\0');
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t feed = data.find('\n', pos);
        const std::size_t end = feed == std::string::npos ? data.size() : feed;
        std::string line = data.substr(pos, end - pos);
        if (feed != std::string::npos && !line.empty() && line.back() == '\r') {
            line.pop_back(); // CR LF is one line end
        }
        if (line.size() > MaxLineRecordBytes) {
            e.whole = false;
            break;
        }
        buffer.replace(0, line.size(), line);
        buffer[line.size()] = '\0';
        e.copy += buffer;
        ++e.records;
        e.checked.push_back(line.substr(0, line.find('\0')));
        const std::string text = line.substr(0, line.find('\0'));
        if (StartsWithPic(text)) {
            e.processor = text;
        }
        pos = end + 1;
    }
    return e;
}

Expected BlockFileRules(const std::string& data) {
    Expected e;
    for (std::size_t pos = 0; pos + BlockRecordBytes <= data.size(); pos += BlockRecordBytes) {
        const std::string block = data.substr(pos, BlockRecordBytes);
        const std::string text = block.substr(0, block.find('\0'));
        e.checked.push_back(text);
        if (e.processor) {
            continue; // the count ends at the first processor block; the check reads on
        }
        ++e.records;
        if (StartsWithPic(text)) {
            e.processor = text;
        }
    }
    return e;
}

// Whether `text`, which begins with ':', is a whole Intel HEX record; `end` is set when
// it is an end-of-file record.
bool WholeHexRecord(std::string text, bool& end) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.pop_back();
    }
    if (text.size() % 2 == 0) {
        return false; // ':' and an odd number of digits
    }
    std::vector<unsigned> bytes;
    for (std::size_t at = 1; at < text.size(); at += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[at])) ||
            !std::isxdigit(static_cast<unsigned char>(text[at + 1]))) {
            return false;
        }
        bytes.push_back(static_cast<unsigned>(std::stoul(text.substr(at, 2), nullptr, 16)));
    }
    if (bytes.size() < 5 || bytes[0] + 5 != bytes.size() || bytes[3] > 5) {
        return false;
    }
    unsigned sum = 0;
    for (const unsigned byte : bytes) {
        sum += byte;
    }
    end = end || bytes[3] == 1;
    return sum % 256 == 0;
}

// The number of the first damaged record, counted from 1; 0 when there is none. A file
// that begins with a byte-order mark and holds ':' records is damaged at its first.
std::uint64_t FirstDamagedRecord(const std::vector<std::string>& records, bool& holdsHex,
                                 bool& end) {
    const bool mark = !records.empty() && records[0].rfind("\xEF\xBB\xBF", 0) == 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string text = i == 0 && mark ? records[0].substr(3) : records[i];
        if (text.empty() || text[0] != ':') {
            continue;
        }
        if (mark) {
            return 1;
        }
        holdsHex = true;
        if (!WholeHexRecord(text, end)) {
            return i + 1;
        }
    }
    return 0;
}

std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L';');
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L';') - first + 1);
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void Check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "scan-fuzzer: rule broken: %s\n", rule);
        std::abort();
    }
}

const fs::path& Folder() {
    static const fs::path folder = [] {
        // A memory file system where there is one: the copy is synced on every scan.
        const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/scan-fuzzer-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool lineFile = (bytes[0] & 1) == 0;
    const std::string data(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    // File names and wide text: every byte string comes back unchanged.
    Check(FileSystemName(WidenAnsi(data)) == data, "a name's bytes survive wide text");

    const fs::path folder = Folder();
    const fs::path file = folder / (lineFile ? "main.hex" : "fw.bin");
    const fs::path copy = folder / "main.bin";
    Write(file, data);
    if (lineFile) {
        Write(copy, OldCopy);
    }
    const Expected expected = lineFile ? LineFileRules(data) : BlockFileRules(data);

    loaderState.FirmwarePath = WidenAnsi(file.string());
    Check(IsLineFile(loaderState.FirmwarePath) == lineFile, "the kind comes from the name");
    ScanReport report;
    const std::wstring processor =
        ScanFirmwareFile(lineFile ? WidenAnsi(copy.string()) : L"", lineFile, &report);

    Check(loaderState.TotalRecords.load() == static_cast<std::uint32_t>(expected.records - 1),
          "the count is the records less one");
    Check(processor == (expected.processor ? Trimmed(WidenAnsi(*expected.processor))
                                           : L"No processor found in file"),
          "the processor text");
    Check(report.readError == 0 && !report.tooManyRecords, "a readable file reads whole");
    bool holdsHex = false;
    bool endRecord = false;
    const std::uint64_t damaged = FirstDamagedRecord(expected.checked, holdsHex, endRecord);
    const bool cutShort = expected.whole && damaged == 0 && holdsHex && !endRecord;
    if (damaged != 0) {
        const std::wstring where =
            (lineFile ? L"line " : L"record ") + std::to_wstring(damaged) + L": ";
        Check(report.damage.rfind(where, 0) == 0, "the first damaged record is named");
    } else if (cutShort) {
        Check(report.damage.find(L"without an end-of-file record") != std::wstring::npos,
              "a file without its end record was cut short");
    } else {
        Check(report.damage.empty(), "whole records are not called damaged");
    }
    Check(loaderState.FileCannotBeSentWhole == (!expected.whole || !report.damage.empty()),
          "whether it can be sent whole");
    Check((report.tooLongLine != 0) == !expected.whole, "a too long line is reported");
    if (lineFile) {
        Check(report.blockCopyWritten == expected.whole, "a copy only from a whole file");
        Check(report.blockCopyFailure.empty(), "the copy does not fail");
        Check(Read(copy) == (expected.whole ? expected.copy : OldCopy),
              "the copy's bytes, or the old copy kept");
        Check(std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 2,
              "no temporary left behind");
    }
    fs::remove(file);
    return 0;
}
