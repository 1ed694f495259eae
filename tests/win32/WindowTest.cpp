// The window on Windows with the system's own controls and message boxes: Open File on
// files whose folders and names are not ASCII, and a port that cannot be opened.
#include "../../app/CQVXBootloaderDlg.h"
#include "../../app/Resources.h"
#include "../../app/resource.h"
#include "../../platform/services/text.h"
#include "../../platform/windows/device_notification.h"
#include "../../platform/windows/file_dialog.h"
#include "../../platform/windows/message_box.h"
#include "../../state/LoaderState.h"
#include "../platform/MessageWindow.h"
#include "FakeUsbDevices.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Firmware = ";PIC18F4550\n:0400000012345678E8\n:00000001FF\n";

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxPrepareProcess();
        UseLoaderResources();
    }
    void SetUp() override {
        folder = fs::temp_directory_path() / ("window-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(folder);
        SetMessageBoxHandler([this](const std::wstring& text) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        if (window) {
            window->DestroyWindow();
        }
        SetFileDialogChooser(nullptr);
        SetMessageBoxHandler(nullptr);
        RemoveFakeDevices();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void OpenWindow(const std::wstring& port) {
        WriteFakeDevices({{L"QVX Bootloader", L"USB Serial Device (" + port + L")"}});
        window = std::make_unique<CQVXBootloaderDlg>();
        ASSERT_TRUE(window->CreateModeless());
    }
    fs::path WriteFirmware(const fs::path& relative) {
        const fs::path file = folder / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << Firmware;
        return file;
    }
    void Click(int id) {
        window->SendMessageW(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(window->m_hWnd, id)));
    }
    void OpenFile(const fs::path& file) {
        SetFileDialogChooser(
            [chosen = file.wstring()](const FileDialogRequest&) { return std::optional(chosen); });
        Click(IDC_OPEN_FILE);
    }
    std::wstring Text(int id) const {
        wchar_t text[256] = {};
        GetDlgItemTextW(window->m_hWnd, id, text, 256);
        return text;
    }
    std::wstring Caption() const {
        wchar_t text[256] = {};
        GetWindowTextW(window->m_hWnd, text, 256);
        return text;
    }

    fs::path folder;
    std::unique_ptr<CQVXBootloaderDlg> window;
    std::vector<std::wstring> boxes;
};

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The block copy of Firmware: each line, NUL-ended, over the 100 bytes that the line
// before it left.
std::string BlockCopy() {
    std::string copy;
    std::string block(100, '\0');
    std::size_t start = 0;
    for (std::size_t end; (end = Firmware.find('\n', start)) != std::string::npos;
         start = end + 1) {
        block.replace(0, end - start + 1, Firmware.substr(start, end - start) + '\0');
        copy += block;
    }
    return copy;
}

TEST_F(WindowTest, OpenFileScansAndCopiesAFileOfAnyName) {
    OpenWindow(L"COM5");
    for (const wchar_t* name :
         {L"users\\Müller\\Documents\\firmware\\main.hex", L"fw\\Übung.hex",
          L"users\\José\\café\\résumé.hex", L"users\\张伟\\固件\\main.hex", L"fw\\固件.hex",
          L"users\\😀 Emoji\\🔥fw\\main.hex", L"FW\\PLAIN.HEX", L"users\\José\\MAIN.HEX"}) {
        const fs::path file = WriteFirmware(name);
        SCOPED_TRACE(Utf8Text(file.wstring()));
        boxes.clear();
        OpenFile(file);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : Utf8Text(boxes[0]));
        EXPECT_EQ(Text(IDC_FILE_NAME), file.wstring());
        EXPECT_EQ(Caption(), L"QVX Loader - " + file.filename().wstring());
        EXPECT_EQ(Text(IDC_PROCESSOR_TEXT), L"PIC18F4550");
        EXPECT_EQ(loaderState.TotalRecords.load(), 2u);
        EXPECT_EQ(Read(fs::path(file).replace_extension(".bin")), BlockCopy());
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->m_hWnd, IDC_SEND)));
    }
}

// Files dropped from a file manager: an HDROP as the shell makes it, posted to the
// window, which takes it through its message loop.
void DropOnWindow(HWND window, const std::vector<std::wstring>& files) {
    std::size_t characters = 1; // the list's closing NUL
    for (const std::wstring& file : files) {
        characters += file.size() + 1;
    }
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* at = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(header) + sizeof(DROPFILES));
    for (const std::wstring& file : files) {
        std::copy(file.begin(), file.end(), at);
        at += file.size() + 1;
    }
    GlobalUnlock(memory);
    ASSERT_TRUE(PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0));
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

TEST_F(WindowTest, AFileDroppedOnTheWindowOpensAsIfChosen) {
    OpenWindow(L"COM5");
    EXPECT_NE(GetWindowLongW(window->m_hWnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    for (const wchar_t* name : {L"drop\\Müller\\main.hex", L"drop\\张伟\\固件.hex",
                                L"drop\\😀 Emoji\\🔥fw.hex", L"drop\\FW\\MAIN.HEX"}) {
        const fs::path file = WriteFirmware(name);
        SCOPED_TRACE(Utf8Text(file.wstring()));
        boxes.clear();
        DropOnWindow(window->m_hWnd, {file.wstring()});
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : Utf8Text(boxes[0]));
        EXPECT_EQ(loaderState.FirmwarePath, file.wstring());
        EXPECT_EQ(Text(IDC_FILE_NAME), file.wstring());
        EXPECT_EQ(Caption(), L"QVX Loader - " + file.filename().wstring());
        EXPECT_EQ(Text(IDC_PROCESSOR_TEXT), L"PIC18F4550");
        EXPECT_EQ(Read(fs::path(file).replace_extension(".bin")), BlockCopy());
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->m_hWnd, IDC_SEND)));
    }

    // Several at once: none is taken, and the user is told why.
    const fs::path kept = loaderState.FirmwarePath;
    boxes.clear();
    DropOnWindow(window->m_hWnd, {WriteFirmware(L"drop\\a.hex").wstring(),
                                  WriteFirmware(L"drop\\b.hex").wstring()});
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"2 files were given at once, and the loader opens "
                                               L"one firmware file at a time. Give it only the "
                                               L"file to send."});
    EXPECT_EQ(loaderState.FirmwarePath, kept.wstring());
}

// The message boxes of this process other than the window, each seen once: their texts
// in the order they came up. A time-out box is closed as soon as it is seen, so that a
// transfer that waits for its stall cannot hold the test.
class MessageBoxWatch {
public:
    explicit MessageBoxWatch(HWND window) : window(window), watcher([this] { Watch(); }) {}
    ~MessageBoxWatch() {
        stop = true;
        watcher.join();
    }
    std::vector<std::wstring> Seen() {
        std::lock_guard lock(mutex);
        return texts;
    }
    // Waits up to a minute for a box to have been seen, then closes every open box.
    bool CloseWhenSeen() {
        for (int i = 0; i < 600 && Seen().empty(); ++i) {
            std::this_thread::sleep_for(100ms);
        }
        if (Seen().empty()) {
            return false;
        }
        for (HWND box : OpenBoxes()) {
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        return true;
    }

private:
    struct Search {
        HWND window;
        std::vector<HWND> found;
    };
    std::vector<HWND> OpenBoxes() const {
        Search search{window, {}};
        EnumWindows(
            [](HWND candidate, LPARAM context) -> BOOL {
                auto* s = reinterpret_cast<Search*>(context);
                DWORD process = 0;
                GetWindowThreadProcessId(candidate, &process);
                wchar_t kind[16] = {};
                GetClassNameW(candidate, kind, 16);
                if (process == GetCurrentProcessId() && candidate != s->window &&
                    IsWindowVisible(candidate) && std::wstring(kind) == L"#32770") {
                    s->found.push_back(candidate);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static std::wstring TextOf(HWND box) {
        std::wstring text;
        EnumChildWindows(
            box,
            [](HWND child, LPARAM context) -> BOOL {
                wchar_t kind[16] = {};
                GetClassNameW(child, kind, 16);
                wchar_t part[512] = {};
                GetWindowTextW(child, part, 512);
                if (std::wstring(kind) == L"Static" && part[0] != L'\0') {
                    *reinterpret_cast<std::wstring*>(context) += part;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        return text;
    }
    void Watch() {
        std::vector<HWND> known;
        while (!stop) {
            for (HWND box : OpenBoxes()) {
                if (std::find(known.begin(), known.end(), box) != known.end()) {
                    continue;
                }
                const std::wstring text = TextOf(box);
                if (text.empty()) {
                    continue; // not drawn yet
                }
                known.push_back(box);
                {
                    std::lock_guard lock(mutex);
                    texts.push_back(text);
                }
                if (text.rfind(L"Timeout", 0) == 0) {
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                }
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    HWND window;
    std::mutex mutex;
    std::vector<std::wstring> texts;
    std::atomic<bool> stop{false};
    std::thread watcher;
};

TEST_F(WindowTest, APortThatCannotBeOpenedEndsTheTransferAtOnce) {
    OpenWindow(L"COM9"); // no such port in this prefix
    OpenFile(WriteFirmware(L"fw.hex"));
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(window->m_hWnd, IDC_SEND)));
    SetMessageBoxHandler(nullptr);
    MessageBoxWatch watch(window->m_hWnd);
    Click(IDC_SEND);
    // The handler has returned in the failed view, with the port's message still open.
    EXPECT_EQ(Text(IDC_STATUS_TEXT), L"Programming Failed: Scan for the controller and try again.");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window->m_hWnd, IDC_EXIT)));
    ASSERT_TRUE(watch.CloseWhenSeen());
    const std::vector<std::wstring> seen = watch.Seen();
    ASSERT_EQ(seen.size(), 1u) << (seen.empty() ? std::string() : Utf8Text(seen.back()));
    EXPECT_EQ(seen[0].rfind(L"Could not open port\nError: 2", 0), 0u) << Utf8Text(seen[0]);
}

// What the system sends a window that registered for serial ports when one arrives or
// goes: the port's interface, named as a USB serial device's is.
std::vector<BYTE> PortInterfaceBroadcast() {
    const std::wstring name =
        L"\\\\?\\USB#VID_5AFE&PID_0001#1#{86e0d1e0-8089-11d0-9ce4-08003e301f73}";
    std::vector<BYTE> bytes(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                            (name.size() + 1) * sizeof(wchar_t));
    auto* broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
    broadcast->dbcc_size = static_cast<DWORD>(bytes.size());
    broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    broadcast->dbcc_classguid = GUID_DEVINTERFACE_COMPORT;
    // The name runs on past the structure's one-character array, in the same block.
    std::memcpy(bytes.data() + offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name), name.c_str(),
                (name.size() + 1) * sizeof(wchar_t));
    return bytes;
}

TEST_F(WindowTest, ASerialPortThatArrivesOrGoesIsShownWithoutAPress) {
    OpenWindow(L"COM5");
    ASSERT_EQ(Text(IDC_PORT_TEXT), L"COM5");
    const HWND scan = GetDlgItem(window->m_hWnd, IDC_SCAN);
    EXPECT_FALSE(IsWindowVisible(scan));
    std::vector<BYTE> broadcast = PortInterfaceBroadcast();

    // Sent, as the system sends it.
    RemoveFakeDevices();
    EXPECT_EQ(SendMessageW(window->m_hWnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                           reinterpret_cast<LPARAM>(broadcast.data())),
              TRUE);
    EXPECT_EQ(Text(IDC_PORT_TEXT), ControllerMissingText);
    EXPECT_TRUE(IsWindowVisible(scan));

    // A change of the device tree alone carries no port: nothing is scanned.
    WriteFakeDevices({{L"QVX Bootloader", L"USB Serial Device (COM7)"}});
    SendMessageW(window->m_hWnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(Text(IDC_PORT_TEXT), ControllerMissingText);

    // Sent from another thread, as the system's notice comes (it carries a pointer, so it
    // is never posted): answered in the window's own message loop.
    std::atomic<bool> answered{false};
    std::thread system([&] {
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(window->m_hWnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                                       reinterpret_cast<LPARAM>(broadcast.data()), SMTO_NORMAL,
                                       10000, &result) != 0 &&
                   result == TRUE;
    });
    EXPECT_TRUE(RunMessagesUntil([&] { return answered.load(); }));
    system.join();
    EXPECT_EQ(Text(IDC_PORT_TEXT), L"COM7");
    EXPECT_FALSE(IsWindowVisible(scan));
    EXPECT_TRUE(loaderState.ControllerFound);
}

} // namespace
