// A window's timers, posted messages, sizes and clicks reach its message map, and the
// user's settings round-trip, the same on both sides (each side's RunMessagesUntil runs
// its message loop).
#include "../../platform/windows/sound.h"
#include "MessageWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using WindowMessages = MessageWindowTest;

std::size_t TicksOf(const MessageWindow& window, UINT_PTR id) {
    return static_cast<std::size_t>(std::count(window.ticks.begin(), window.ticks.end(), id));
}

} // namespace

TEST_F(WindowMessages, ATimerTicksWithItsIdUntilItIsKilled) {
    // The timer is killed from inside its own third tick. The tick must already be in `ticks` when
    // this handler runs, or the count would be one behind.
    window.onTick = [this](UINT_PTR id) {
        if (id == 5 && TicksOf(window, 5) == 3) {
            EXPECT_TRUE(window.KillTimer(5));
        }
    };
    ASSERT_EQ(window.SetTimer(5, 10), 5u);
    ASSERT_TRUE(RunMessagesUntil([&] { return TicksOf(window, 5) == 3; }));
    // Two ticks of a second timer with the same period: the first would have ticked in
    // between had it still been running.
    ASSERT_EQ(window.SetTimer(6, 10), 6u);
    ASSERT_TRUE(RunMessagesUntil([&] { return TicksOf(window, 6) == 2; }));
    EXPECT_TRUE(window.KillTimer(6));
    EXPECT_EQ(TicksOf(window, 5), 3u);
    // The timer is already gone, so a second kill reports failure.
    EXPECT_FALSE(window.KillTimer(5));
}

TEST_F(WindowMessages, MessagesPostedFromAnotherThreadArriveInOrderOnTheWindowsThread) {
    const std::thread::id windowThread = std::this_thread::get_id();
    std::vector<BOOL> posted;
    std::thread station([&] {
        for (int i = 1; i <= 3; ++i) {
            // The negative value, -2000 for the second message, shows that the sign survives the
            // trip.
            posted.push_back(window.PostMessageW(WM_APP_WAKE, static_cast<WPARAM>(i), -1000 * i));
        }
    });
    // Joining first makes `posted` readable without a lock and puts all three messages in the
    // queue before the loop runs.
    station.join();
    EXPECT_EQ(posted, (std::vector<BOOL>{TRUE, TRUE, TRUE}));
    EXPECT_TRUE(window.wakes.empty()) << "a posted message waits for the window's loop";

    ASSERT_TRUE(RunMessagesUntil([&] { return window.wakes.size() == 3; }));
    for (int i = 1; i <= 3; ++i) {
        const MessageWindow::Wake& wake = window.wakes[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(wake.wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(wake.lParam, -1000 * i);
        // The handler notes the thread it runs on, which must be the one running the loop and not
        // the one that posted.
        EXPECT_EQ(wake.thread, windowThread);
    }
}

TEST_F(WindowMessages, AMessageForAWindowDestroyedBeforeItIsTakenIsDropped) {
    MessageWindow other;
    ASSERT_TRUE(other.CreateModeless());
    // Accepted, because the window still exists; it is destroyed before any loop can deliver the
    // message.
    EXPECT_TRUE(window.PostMessageW(WM_APP_WAKE, 1, 1));
    window.DestroyWindow();
    EXPECT_FALSE(window.PostMessageW(WM_APP_WAKE, 2, 2));
    // Taken after the first had it been kept: one queue serves both windows.
    EXPECT_TRUE(other.PostMessageW(WM_APP_WAKE, 3, 3));
    ASSERT_TRUE(RunMessagesUntil([&] { return other.wakes.size() == 1; }));
    // The later message has arrived at the other window, so this one had its turn and was dropped.
    EXPECT_TRUE(window.wakes.empty());
    other.DestroyWindow();
}

TEST_F(WindowMessages, SizeAndClickMessagesReachTheirHandlersUnpacked) {
    // The width is packed in the low 16 bits and the height in the high 16: 480 * 65536 + 640.
    ASSERT_TRUE(window.PostMessageW(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480)));
    ASSERT_TRUE(window.PostMessageW(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(30, 40)));
    // Waits for a maximised entry and not for the first one, since the window may also receive
    // size messages of its own.
    ASSERT_TRUE(RunMessagesUntil([&] {
        return !window.clicks.empty() &&
               std::any_of(window.sizes.begin(), window.sizes.end(),
                           [](const auto& size) { return size.kind == SIZE_MAXIMIZED; });
    }));
    const auto maximized =
        std::find_if(window.sizes.begin(), window.sizes.end(),
                     [](const auto& size) { return size.kind == SIZE_MAXIMIZED; });
    // The wait above ended only once such an entry existed, so the iterator can be followed.
    EXPECT_EQ(maximized->width, 640);
    EXPECT_EQ(maximized->height, 480);
    ASSERT_EQ(window.clicks.size(), 1u);
    EXPECT_EQ(window.clicks[0].keys, static_cast<UINT>(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(window.clicks[0].point.x, 30);
    EXPECT_EQ(window.clicks[0].point.y, 40);
}

TEST_F(WindowMessages, AMaximisedWindowIsToldItsNewClientSize) {
    MessageWindow resizable(IDD_RESIZABLE_WINDOW);
    ASSERT_TRUE(resizable.CreateModeless());
    RECT before;
    resizable.GetClientRect(&before);
    resizable.ShowWindow(SW_MAXIMIZE);
    // Searches afresh at each call: `sizes` grows while messages run, which can invalidate an
    // iterator kept from before.
    const auto maximized = [&] {
        return std::find_if(resizable.sizes.begin(), resizable.sizes.end(),
                            [](const auto& size) { return size.kind == SIZE_MAXIMIZED; });
    };
    ASSERT_TRUE(RunMessagesUntil([&] { return maximized() != resizable.sizes.end(); }));
    RECT client;
    resizable.GetClientRect(&client);
    EXPECT_GT(client.right, before.right);
    // A client rectangle starts at 0,0, so its right and bottom edges are the width and height the
    // message should carry.
    EXPECT_EQ(maximized()->width, client.right);
    EXPECT_EQ(maximized()->height, client.bottom);
    resizable.DestroyWindow();
}

namespace {

struct Setting {
    const wchar_t* section;
    const wchar_t* entry;
    const wchar_t* value;
};

// Sections, entries and values go beyond ASCII, and three rows share a section so that mixed-up
// entries would show. The empty value must come back as empty, not as the fallback.
const Setting Settings[] = {
    {L"Station", L"Operator", L"Müller"},
    {L"Station", L"操作员", L"张伟"},
    {L"Ergebnisse 🔧", L"Letzte 🙂", L"✅ bestanden"},
    {L"Station", L"Empty", L""},
};

} // namespace

TEST_F(WindowMessages, SettingsRoundTripUnderTheRegistryKeyAndTheApplicationsTitle) {
    CWinApp app;
    app.SetRegistryKey(L"Velkar Corporation-Bootloader");
    // Nothing may be stored yet, or the read-back below could pass on old values.
    for (const Setting& s : Settings) {
        EXPECT_EQ(app.GetProfileStringW(s.section, s.entry, L"none"), L"none") << s.entry;
    }
    for (const Setting& s : Settings) {
        EXPECT_TRUE(app.WriteProfileStringW(s.section, s.entry, s.value)) << s.entry;
    }
    // Read in a loop of its own, after all the writes, so that a later write damaging an earlier
    // entry is noticed.
    for (const Setting& s : Settings) {
        EXPECT_EQ(app.GetProfileStringW(s.section, s.entry, L"none"), s.value) << s.entry;
    }

    // Writing an existing entry replaces its value.
    EXPECT_TRUE(app.WriteProfileStringW(L"Station", L"Operator", L"Jürgen"));
    EXPECT_EQ(app.GetProfileStringW(L"Station", L"Operator"), L"Jürgen");
    // No value removes the entry; no entry removes the section.
    EXPECT_TRUE(app.WriteProfileStringW(L"Station", L"Operator", nullptr));
    EXPECT_EQ(app.GetProfileStringW(L"Station", L"Operator", L"none"), L"none");
    // Removing one entry leaves its neighbour in the section.
    EXPECT_EQ(app.GetProfileStringW(L"Station", L"操作员"), L"张伟");
    EXPECT_TRUE(app.WriteProfileStringW(L"Station", nullptr, nullptr));
    EXPECT_EQ(app.GetProfileStringW(L"Station", L"操作员", L"none"), L"none");
    // The other section survives the removal of the first.
    EXPECT_EQ(app.GetProfileStringW(L"Ergebnisse 🔧", L"Letzte 🙂"), L"✅ bestanden");
    // Removes the last section too, so that the next run again starts with nothing stored.
    EXPECT_TRUE(app.WriteProfileStringW(L"Ergebnisse 🔧", nullptr, nullptr));
}

TEST(Settings, WithoutARegistryKeyNothingIsKept) {
    CWinApp app;
    // Without a key the write reports failure, and the read below falls back to the given default.
    EXPECT_FALSE(app.WriteProfileStringW(L"Station", L"Operator", L"Müller"));
    EXPECT_EQ(app.GetProfileStringW(L"Station", L"Operator", L"none"), L"none");
}

TEST(SystemSound, AListeningTestHearsEachSoundAskedForInsteadOfThePlayer) {
    std::vector<std::wstring> heard;
    // The handler holds a reference to `heard`, so it has to be taken out again before this test
    // ends.
    SetSoundHandlerForTesting([&](const std::wstring& alias) { heard.push_back(alias); });
    EXPECT_TRUE(PlaySystemSound(L"SystemAsterisk"));
    EXPECT_TRUE(PlaySystemSound(L"SystemHand"));
    SetSoundHandlerForTesting(nullptr);
    // There is no wait before this comparison: the handler must have run by the time each call
    // returns, in the order of the calls.
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"SystemAsterisk", L"SystemHand"}));
}
