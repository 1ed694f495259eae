// A small window with a message map, on either side: it notes each timer tick, posted
// message, size and click that its map routes to it, and on which thread.
#pragma once

#include "../../platform/windows/afxwin.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

constexpr UINT IDD_MESSAGE_WINDOW = 9100;
// The same window with a sizing border and a maximise box.
constexpr UINT IDD_RESIZABLE_WINDOW = 9101;
constexpr UINT WM_APP_WAKE = WM_APP + 7;

// A resource module with the windows' templates, and `title` as the application's title.
const ResourceModule& MessageWindowResources(const std::wstring& title);

class MessageWindow : public CDialogEx {
public:
    explicit MessageWindow(UINT templateId = IDD_MESSAGE_WINDOW) : CDialogEx(templateId) {}

    struct Wake {
        WPARAM wParam;
        LPARAM lParam;
        std::thread::id thread;
    };
    struct Size {
        UINT kind;
        int width;
        int height;
    };
    struct Click {
        UINT keys;
        CPoint point;
    };

    std::vector<UINT_PTR> ticks;
    std::vector<Wake> wakes;
    std::vector<Size> sizes;
    std::vector<Click> clicks;
    // Called on each tick, after it has been noted.
    std::function<void(UINT_PTR)> onTick;

protected:
    void OnTimer(UINT_PTR id);
    void OnSize(UINT kind, int width, int height);
    void OnLButtonDown(UINT keys, CPoint point);
    LRESULT OnWake(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// A test with a message window created modeless over MessageWindowResources, the
// application titled "Prüfstand 张伟" so that what is kept under its name must survive
// the conversions of non-ASCII text; the resource module before it comes back at the end.
class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const ResourceModule* previous = nullptr;
    MessageWindow window;
};

// Each side runs its window thread's messages until `condition` holds (at most ten
// seconds): false when it never did.
bool RunMessagesUntil(const std::function<bool()>& condition);
