// On Qt: what a person does to the window (a click, its first showing) becomes the
// window's messages, and the settings are a file where a desktop user looks for them.
#include "../../platform/windows/qt/window_handle.h"
#include "MessageWindow.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

// Events are handled before the condition is checked, so what a handler has just noted counts in
// the same round.
bool RunMessagesUntil(const std::function<bool()>& condition) {
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

namespace {

using QtWindowMessages = MessageWindowTest;

} // namespace

TEST_F(QtWindowMessages, AShownWindowIsToldItsClientSize) {
    // Also guards the calls of back() below, which need at least one entry.
    ASSERT_TRUE(RunMessagesUntil([&] { return !window.sizes.empty(); }));
    RECT client;
    window.GetClientRect(&client);
    // The last size is compared, as showing a window may report several. A client rectangle starts
    // at 0, 0, so its right and bottom are width and height.
    EXPECT_EQ(window.sizes.back().kind, SIZE_RESTORED);
    EXPECT_EQ(window.sizes.back().width, client.right);
    EXPECT_EQ(window.sizes.back().height, client.bottom);
}

TEST_F(QtWindowMessages, AClickInTheWindowIsALeftButtonDownAtItsPoint) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QPoint point;
        UINT keys;
    };
    const Case cases[] = {
        {Qt::NoModifier, QPoint(30, 40), MK_LBUTTON},
        {Qt::ShiftModifier, QPoint(5, 7), MK_LBUTTON | MK_SHIFT},
        {Qt::ControlModifier, QPoint(100, 60), MK_LBUTTON | MK_CONTROL},
    };
    for (const Case& c : cases) {
        // A press and a release are sent, but only the press may be noted: one entry a click.
        QTest::mouseClick(WidgetOf(window), Qt::LeftButton, c.modifiers, c.point);
    }
    // The right click must leave no entry, so the count stays at the three left clicks. The
    // assertion also keeps the indexing below in range.
    QTest::mouseClick(WidgetOf(window), Qt::RightButton, Qt::NoModifier, QPoint(9, 9));
    ASSERT_EQ(window.clicks.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(window.clicks[i].keys, cases[i].keys) << i;
        EXPECT_EQ(window.clicks[i].point.x, cases[i].point.x()) << i;
        EXPECT_EQ(window.clicks[i].point.y, cases[i].point.y()) << i;
    }
}

TEST_F(QtWindowMessages, ATimerOfAControlIsRefused) {
    // 1001 is the static text in the window's template. SetTimer answers 0 when it sets no timer.
    CWnd* label = window.GetDlgItem(1001);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->SetTimer(1, 10), 0u);
    EXPECT_FALSE(label->PostMessageW(WM_APP_WAKE));
}

// Qt keeps the folder it found at its first use of settings; the test names its own.
TEST_F(QtWindowMessages, SettingsAreAFileInTheUsersConfigurationFolder) {
    // setPath holds for the whole process, so the present folder is needed to put it back. The
    // file lies at folder/a/b.conf, and taking the parent path twice leaves the folder.
    const QString before =
        QFileInfo(
            QFileInfo(QSettings(QSettings::NativeFormat, QSettings::UserScope, "a", "b").fileName())
                .absolutePath())
            .absolutePath();
    TempDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(config.path().string()));
    {
        // The application object is gone before the file is looked for, so its entry must have
        // reached the disk by then.
        CWinApp app;
        app.SetRegistryKey(L"Velkar Corporation-Bootloader");
        EXPECT_TRUE(app.WriteProfileStringW(L"Station", L"Operator 🙂", L"Müller"));
    }
    // Put back before the assertions, which could leave the test early and keep later settings in
    // a deleted folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, before);

    // The registry key names the folder, and the application title from the fixture's resources
    // names the file.
    const std::filesystem::path file =
        config.path() / "Velkar Corporation-Bootloader" / u8"Prüfstand 张伟.conf";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Opened by its full path, so this read does not depend on the folder just restored. The
    // section and the entry form the key, joined by a slash.
    QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Station/Operator 🙂")).toString(),
              QStringLiteral("Müller"));
}
