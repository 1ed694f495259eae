// Fuzzes the sysfs device list over generated fixture trees: device and interface
// folders with any names, product attributes that are texts of any bytes and length,
// folders, FIFOs or links to devices, and tty entries with any names. The list must
// never hang or abort, every device entry must be listed, and a port that is found is
// always "tty" followed by letters, digits or '_'.
#include "../platform/windows/linux/sysfs_usb_devices.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Check(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "sysfs-fuzzer: rule broken: %s\n", rule);
        std::abort();
    }
}

// A name that can be a folder entry: no '/', no NUL, not "." or "..".
std::string EntryName(FuzzedDataProvider& input, std::size_t longest) {
    std::string name = input.ConsumeRandomLengthString(longest);
    for (char& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    if (name.empty() || name == "." || name == "..") {
        name += "x";
    }
    return name;
}

bool IsPortName(const std::wstring& name) {
    if (name.size() <= 3 || name.compare(0, 3, L"tty") != 0) {
        return false;
    }
    for (wchar_t c : name) {
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
              c == L'_')) {
            return false;
        }
    }
    return true;
}

void AddProduct(FuzzedDataProvider& input, const fs::path& device) {
    const fs::path product = device / "product";
    std::error_code ec;
    switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0:
        break; // none
    case 1:
        fs::create_directory(product, ec);
        break;
    case 2:
        ::mkfifo(product.c_str(), 0644);
        break;
    case 3:
        fs::create_symlink("/dev/zero", product, ec);
        break;
    case 4:
        fs::create_symlink("/dev/null", product, ec);
        break;
    case 5: // longer than an attribute can be
        std::ofstream(product, std::ios::binary) << std::string(5000, 'Q');
        break;
    default:
        std::ofstream(product, std::ios::binary) << input.ConsumeRandomLengthString(300);
        break;
    }
}

} // namespace

namespace {

// One folder for the whole run, made anew for each input.
const fs::path& FuzzRoot() {
    static const fs::path root = [] {
        const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/sysfs-fuzzer-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    return root;
}

// A device folder with its product and interfaces as the input has them; the names of
// the device entries (not interfaces) go into `deviceNames`.
void AddDevice(FuzzedDataProvider& input, const fs::path& list,
               std::set<std::string>& deviceNames) {
    std::error_code ec;
    const std::string name = EntryName(input, 12);
    const fs::path device = list / name;
    if (!fs::create_directory(device, ec)) {
        return;
    }
    if (name.find(':') == std::string::npos) {
        deviceNames.insert(name);
    }
    AddProduct(input, device);
    const int interfaces = input.ConsumeIntegralInRange(0, 2);
    for (int i = 0; i < interfaces; ++i) {
        const std::string interfaceName =
            input.ConsumeBool() ? name + ":" + EntryName(input, 6) : EntryName(input, 8);
        const fs::path interface = device / interfaceName;
        fs::create_directory(interface, ec);
        const fs::path ttyParent = input.ConsumeBool() ? interface / "tty" : interface;
        fs::create_directory(ttyParent, ec);
        const fs::path tty = ttyParent / EntryName(input, 10);
        if (input.ConsumeBool()) {
            fs::create_directory(tty, ec);
        } else {
            std::ofstream(tty) << "";
        }
    }
}

void CheckListed(const std::optional<std::vector<UsbDeviceRecord>>& found,
                 const std::set<std::string>& deviceNames) {
    Check(found.has_value(), "a readable tree is available");
    Check(found->size() == deviceNames.size(), "every device entry is listed, no interface");
    for (const UsbDeviceRecord& record : *found) {
        if (record.busReportedDescription) {
            Check(record.busReportedDescription->size() <= 4096, "a description is bounded");
        }
        if (record.friendlyName) {
            const std::wstring& friendly = *record.friendlyName;
            const std::wstring prefix = L"USB Serial Device (";
            Check(friendly.rfind(prefix, 0) == 0 && friendly.back() == L')',
                  "the friendly name's form");
            Check(IsPortName(friendly.substr(prefix.size(), friendly.size() - prefix.size() - 1)),
                  "a port is tty plus letters, digits or _");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    std::error_code ec;
    fs::remove_all(FuzzRoot() / "bus", ec);
    const fs::path list = FuzzRoot() / "bus" / "usb" / "devices";
    fs::create_directories(list);
    std::set<std::string> deviceNames;
    const int devices = input.ConsumeIntegralInRange(0, 4);
    for (int d = 0; d < devices; ++d) {
        AddDevice(input, list, deviceNames);
    }
    CheckListed(SysfsUsbDevices(FuzzRoot()).PresentDevices(), deviceNames);
    return 0;
}
