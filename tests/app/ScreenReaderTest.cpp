// What a screen reader is told about each control of the real window, through Qt's
// accessibility interface.
#include "../../app/Resources.h"
#include "../../app/resource.h"
#include "../../platform/windows/qt/window_handle.h"
#include "support/WindowTestFixture.h"

#include <QAccessible>

namespace {

// Goes from a control's ID to the Qt widget behind it and asks Qt for that widget's accessible
// interface, so the tests read what Qt would hand to a screen reader, not the dialog template's
// texts.
class ScreenReader : public WindowTest {
protected:
    QAccessibleInterface* Accessible(int id) const {
        return QAccessible::queryAccessibleInterface(WidgetOf(Control(id)));
    }
    QString Name(int id) const {
        QAccessibleInterface* accessible = Accessible(id);
        // A control without an interface yields an empty name, so the emptiness check in the
        // template test fails for it with its ID instead of dereferencing null.
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    }
};

} // namespace

TEST_F(ScreenReader, EachControlIsNamedForWhatItIs) {
    WithController(L"COM3");
    OpenWindow();
    const struct {
        int id;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {IDC_OPEN_FILE, QAccessible::Button, "Open File"},
        {IDC_SEND, QAccessible::Button, "Send to Controller"},
        {IDC_SCAN, QAccessible::Button, "Scan for Controller"},
        {IDC_ABOUT, QAccessible::Button, "About"},
        {IDC_EXIT, QAccessible::Button, "Exit"},
        {IDC_PROGRESS, QAccessible::ProgressBar, "Transfer progress"},
        {IDC_FILE_NAME, QAccessible::EditableText, "Firmware file"},
        {IDC_PORT_LABEL, QAccessible::StaticText, "Velkar Controller: "},
        {IDC_PORT_TEXT, QAccessible::StaticText, "COM3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Fatal, because the next line calls role() through this pointer.
        ASSERT_NE(Accessible(c.id), nullptr);
        EXPECT_EQ(Accessible(c.id)->role(), c.role);
        EXPECT_EQ(Name(c.id), QString::fromUtf8(c.name));
    }
}

// The edit's name stays what it is, whatever path it shows: the path is its value.
TEST_F(ScreenReader, EveryControlOfTheTemplateHasAName) {
    WithController(L"COM3");
    OpenWindow();
    Control(IDC_FILE_NAME).SetWindowText(L"/home/field/velkar/samples/demo.hex");
    // Walks the template itself rather than a list kept here, so a control added to the dialog is
    // checked without a change to this test.
    for (const DialogControlTemplate& control :
         LoaderResources().dialogs.at(IDD_QVX_BOOTLOADER_DIALOG).controls) {
        SCOPED_TRACE(control.id);
        // Trimmed first, since a name made of spaces would be read out as nothing.
        EXPECT_FALSE(Name(control.id).trimmed().isEmpty());
    }
    EXPECT_EQ(Name(IDC_FILE_NAME), QStringLiteral("Firmware file"));
    EXPECT_EQ(Accessible(IDC_FILE_NAME)->text(QAccessible::Value),
              QStringLiteral("/home/field/velkar/samples/demo.hex"));
}
