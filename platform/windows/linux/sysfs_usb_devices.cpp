#include "sysfs_usb_devices.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// sysfs attributes are UTF-8; anything that does not decode becomes U+FFFD.
std::wstring DecodeUtf8(const std::string& bytes) {
    std::wstring out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))) {
            valid = false;
        }
        if (!valid) {
            out += L'\uFFFD';
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(cp);
        i += length;
    }
    return out;
}

// sysfs attributes are short texts (a page at most); anything longer is not one.
constexpr std::size_t MaxAttributeBytes = 4096;

// An attribute's text, or nothing when it is missing or cannot be read as one: only a
// regular file is read, never a device, a FIFO or a folder (a stat before the open, so
// that no device is ever opened, and an fstat after it, for the file really opened),
// without blocking and never more than MaxAttributeBytes.
std::optional<std::string> ReadAttribute(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    bool readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char chunk[MaxAttributeBytes + 1];
    while (readable) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            readable = n == 0;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
        readable = text.size() <= MaxAttributeBytes;
    }
    ::close(fd);
    if (!readable) {
        return std::nullopt;
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> SortedNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsTtyName(const std::string& name) {
    return name.size() > 3 && name.compare(0, 3, "tty") == 0 &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_';
           });
}

// cdc_acm puts its tty at <interface>/tty/ttyACM0; usb-serial drivers at <interface>/ttyUSB0.
std::optional<std::string> FirstTty(const fs::path& device, const std::string& deviceName) {
    for (const std::string& interface : SortedNames(device)) {
        if (interface.rfind(deviceName + ":", 0) != 0) {
            continue;
        }
        const fs::path interfaceDir = device / interface;
        for (const std::string& name : SortedNames(interfaceDir / "tty")) {
            if (IsTtyName(name)) {
                return name;
            }
        }
        for (const std::string& name : SortedNames(interfaceDir)) {
            std::error_code ec;
            if (IsTtyName(name) && fs::is_directory(interfaceDir / name, ec)) {
                return name;
            }
        }
    }
    return std::nullopt;
}

// The system's name for a USB device: its ids and its serial number. Without a serial
// number, a text of our own that holds a "&", as the system's own would. Nothing when an
// attribute that is there could not be read: a device going away reads so, and a failed
// read must not pass for a device without a serial number.
std::optional<std::wstring> InstanceId(const fs::path& device, const std::string& name) {
    const auto vendor = ReadAttribute(device / "idVendor");
    const auto product = ReadAttribute(device / "idProduct");
    if (!vendor || !product) {
        return std::nullopt;
    }
    std::wstring id = L"USB\\VID_" + DecodeUtf8(*vendor) + L"&PID_" + DecodeUtf8(*product) + L"\\";
    struct stat st {};
    if (::lstat((device / "serial").c_str(), &st) != 0) {
        if (errno != ENOENT) {
            return std::nullopt;
        }
        return id + L"0&" + DecodeUtf8(name);
    }
    const auto serial = ReadAttribute(device / "serial");
    if (!serial) {
        return std::nullopt;
    }
    return id + DecodeUtf8(*serial);
}

} // namespace

SysfsUsbDevices::SysfsUsbDevices(fs::path sysfsRoot) : root(std::move(sysfsRoot)) {}

std::optional<std::vector<UsbDeviceRecord>> SysfsUsbDevices::PresentDevices() {
    const fs::path list = root / "bus" / "usb" / "devices";
    std::error_code ec;
    fs::directory_iterator it(list, ec);
    if (ec) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.find(':') == std::string::npos) {
            names.push_back(std::move(name));
        }
    }
    if (ec) {
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());

    std::vector<UsbDeviceRecord> devices;
    for (const std::string& name : names) {
        const fs::path device = list / name;
        UsbDeviceRecord record;
        if (auto product = ReadAttribute(device / "product")) {
            record.busReportedDescription = DecodeUtf8(*product);
        }
        if (auto tty = FirstTty(device, name)) {
            record.friendlyName = L"USB Serial Device (" + DecodeUtf8(*tty) + L")";
        }
        record.instanceId = InstanceId(device, name);
        // The entry's name is the path of hub ports from the root hub: 1-2.3.
        record.locationInfo = DecodeUtf8(name);
        devices.push_back(std::move(record));
    }
    return devices;
}
