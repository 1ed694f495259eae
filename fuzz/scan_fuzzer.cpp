// Fuzzes the firmware scan: each input is a line file (scanned with its block copy) or
// a block file, and every result is checked against the format's rules, computed here
// independently: the count, the processor text, the copy's bytes, the old copy kept
// when a file cannot be copied whole, and no temporary left in the folder.
#include "../firmware/FirmwareRecords.h"
#include "../firmware/ScanFirmwareFile.h"
#include "../platform/services/text.h"
#include "../state/LoaderState.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string OldCopy = "the copy that was there before";

struct Expected {
    std::uint64_t records = 0;
    std::optional<std::string> processor;
    bool whole = true;
    std::string copy;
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
        ++e.records;
        const std::string block = data.substr(pos, BlockRecordBytes);
        const std::string text = block.substr(0, block.find('\0'));
        if (StartsWithPic(text)) {
            e.processor = text;
            break;
        }
    }
    return e;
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
    Check(loaderState.FileCannotBeSentWhole == !expected.whole, "whether it can be sent whole");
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
