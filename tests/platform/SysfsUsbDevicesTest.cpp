/*
 * Builds small USB device trees in a temporary folder and checks what SysfsUsbDevices reports from
 * them. Each test lays out entries with SysfsTree, adds attributes to the real folders it returns,
 * and then asks for PresentDevices. The result has no value when the device folder itself cannot
 * be listed, while one bad attribute leaves just the fields built from it empty. Devices come back
 * in name order, which the tests rely on when they index the list.
 */
#include "../../platform/windows/linux/sysfs_usb_devices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Lays out devices as the kernel does: the real entries under devices/, and links to
// them in bus/usb/devices, interfaces included.
class SysfsTree {
public:
    explicit SysfsTree(const TempDir& dir) : root(dir.path()) {
        fs::create_directories(root / "bus/usb/devices");
    }
    // Returns the real folder, so what a test adds there later is also seen through the link.
    // Without a `product` text no such file is made.
    fs::path Device(const std::string& name, const std::optional<std::string>& product) {
        const fs::path real = root / "devices/pci0000:00/0000:00:14.0/usb1" / name;
        fs::create_directories(real);
        if (product) {
            // The line feed ends the attribute as in sysfs, and the reader has to drop it: the
            // tests expect the bare text.
            std::ofstream(real / "product", std::ios::binary) << *product << "\n";
        }
        fs::create_directory_symlink(real, root / "bus/usb/devices" / name);
        return real;
    }
    // The folder lies inside its device but is linked next to it, so a reader listing
    // bus/usb/devices meets interfaces and devices side by side.
    fs::path Interface(const fs::path& device, const std::string& name) {
        const fs::path dir = device / name;
        fs::create_directories(dir);
        fs::create_directory_symlink(dir, root / "bus/usb/devices" / name);
        return dir;
    }
    fs::path root;
};

} // namespace

TEST(SysfsUsbDevices, ReadsDescriptionsAndSerialPortsOfDeviceEntries) {
    TempDir dir;
    SysfsTree tree(dir);
    // A cdc_acm controller, an FTDI adapter, a hub, and a device without a product.
    fs::path acm = tree.Device("1-1", "QVX Bootloader");
    // Here the tty folder sits directly in the interface.
    fs::create_directories(tree.Interface(acm, "1-1:1.0") / "tty" / "ttyACM0");
    tree.Interface(acm, "1-1:1.1");
    fs::path ftdi = tree.Device("1-2", "FT232R USB UART");
    // A USB serial adapter has one more level, the port's own folder, between the interface and
    // its tty folder.
    fs::create_directories(tree.Interface(ftdi, "1-2:1.0") / "ttyUSB3" / "tty" / "ttyUSB3");
    fs::path hub = tree.Device("usb1", "xHCI Host Controller");
    tree.Interface(hub, "1-0:1.0");
    tree.Device("1-3", std::nullopt);
    // Neither 0xff nor 0xfe can occur in UTF-8; each becomes one U+FFFD.
    tree.Device("1-4", std::string("QVX \xff\xfe bad"));

    auto devices = SysfsUsbDevices(tree.root).PresentDevices();
    ASSERT_TRUE(devices.has_value());
    // Nine links were made, five for devices and four for interfaces; the interfaces must not be
    // counted.
    ASSERT_EQ(devices->size(), 5u);
    EXPECT_EQ((*devices)[0].busReportedDescription, L"QVX Bootloader");
    EXPECT_EQ((*devices)[0].friendlyName, L"USB Serial Device (ttyACM0)");
    EXPECT_EQ((*devices)[1].busReportedDescription, L"FT232R USB UART");
    EXPECT_EQ((*devices)[1].friendlyName, L"USB Serial Device (ttyUSB3)");
    EXPECT_FALSE((*devices)[2].busReportedDescription.has_value());
    EXPECT_FALSE((*devices)[2].friendlyName.has_value());
    EXPECT_EQ((*devices)[3].busReportedDescription, L"QVX \uFFFD\uFFFD bad");
    // Created third but listed last, since "usb1" sorts after the names starting with "1-".
    EXPECT_EQ((*devices)[4].busReportedDescription, L"xHCI Host Controller");
    EXPECT_FALSE((*devices)[4].friendlyName.has_value());
}

TEST(SysfsUsbDevices, FriendlyNameNeverCarriesTheDeviceText) {
    TempDir dir;
    SysfsTree tree(dir);
    // The text ends in brackets, just where a friendly name carries its port. The name must still
    // show the port found in the tree.
    fs::path evil = tree.Device("1-1", "QVX x (../../etc/passwd)");
    fs::create_directories(tree.Interface(evil, "1-1:1.0") / "tty" / "ttyACM1");
    auto devices = SysfsUsbDevices(tree.root).PresentDevices();
    ASSERT_TRUE(devices.has_value());
    EXPECT_EQ((*devices)[0].friendlyName, L"USB Serial Device (ttyACM1)");
}

TEST(SysfsUsbDevices, MissingOrUnreadableTreeIsUnavailable) {
    TempDir dir;
    EXPECT_FALSE(SysfsUsbDevices(dir.path() / "nothing").PresentDevices().has_value());
    // A regular file where the folder belongs gives no value, which differs from an empty list of
    // devices.
    dir.Write("bus/usb/devices", "not a folder");
    EXPECT_FALSE(SysfsUsbDevices(dir.path()).PresentDevices().has_value());
}

TEST(SysfsUsbDevices, AnAttributeThatIsNotAShortTextIsMissingNeverAHangOrAnAbort) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> makeProduct;
    };
    // Each case fails a plain read in its own way: opening a FIFO waits for a writer, /dev/zero
    // never ends, a link to itself cannot be resolved, and 5000 bytes exceed the usual 4096-byte
    // page that bounds a sysfs attribute.
    const std::vector<Case> cases = {
        {"Folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"Fifo", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
        {"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"LinkToItself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
        {"LongerThanAnAttribute",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(5000, 'Q'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        SysfsTree tree(dir);
        // Made without a product, so that the name is free for the case's odd entry.
        const fs::path odd = tree.Device("1-1", std::nullopt);
        c.makeProduct(odd / "product");
        fs::create_directories(tree.Interface(odd, "1-1:1.0") / "tty" / "ttyACM0");
        // An ordinary device after the odd one shows that the listing goes on.
        tree.Device("1-2", "QVX Bootloader");
        auto devices = SysfsUsbDevices(tree.root).PresentDevices();
        ASSERT_TRUE(devices.has_value());
        ASSERT_EQ(devices->size(), 2u);
        EXPECT_FALSE((*devices)[0].busReportedDescription.has_value());
        // The port name comes from the tty folder, so a bad product does not cost it.
        EXPECT_EQ((*devices)[0].friendlyName, L"USB Serial Device (ttyACM0)");
        EXPECT_EQ((*devices)[1].busReportedDescription, L"QVX Bootloader");
    }
}

TEST(SysfsUsbDevices, NamesEachDeviceByItsIdsAndSerialNumberAndItsPortPath) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> attributes;
        // No value means the device cannot be identified, because its ids or an existing serial
        // number could not be read.
        std::optional<std::wstring> instanceId;
    };
    const auto ids = [](const fs::path& device) {
        std::ofstream(device / "idVendor") << "1d6b\n";
        std::ofstream(device / "idProduct") << "0104\n";
    };
    for (const Case& c : {
             Case{"SerialNumber",
                  [&](const fs::path& d) {
                      ids(d);
                      std::ofstream(d / "serial") << "QVX-0001\n";
                  },
                  L"USB\\VID_1d6b&PID_0104\\QVX-0001"},
             Case{"NoSerialNumber", ids, L"USB\\VID_1d6b&PID_0104\\0&1-2.3"},
             // Not read is not missing: a device going away reads so.
             Case{"SerialNumberUnreadable",
                  [&](const fs::path& d) {
                      ids(d);
                      // A folder exists under the name but cannot be read as text, unlike the case
                      // above where there is no `serial` at all and the port path takes its place.
                      fs::create_directory(d / "serial");
                  },
                  std::nullopt},
             Case{"IdsUnreadable", [](const fs::path&) {}, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        SysfsTree tree(dir);
        c.attributes(tree.Device("1-2.3", "QVX Controller"));
        auto devices = SysfsUsbDevices(tree.root).PresentDevices();
        ASSERT_TRUE(devices.has_value());
        ASSERT_EQ(devices->size(), 1u);
        EXPECT_EQ((*devices)[0].instanceId, c.instanceId);
        // The port path is the entry's own name, so it is there even when no id could be formed.
        EXPECT_EQ((*devices)[0].locationInfo, L"1-2.3");
    }
}
