/*
 * Opens the real file dialog and works it from a timer, since DoModal does not return until the
 * dialog is closed. Each test schedules its action first, then calls DoModal, then reads the
 * result and the path.
 */
#include "../../platform/services/text.h"
#include "../../platform/windows/file_dialog.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Acts on the open file dialog once it is up, as a person would.
void WhenTheDialogIsUp(std::function<void(QFileDialog&)> act) {
    // DoModal's event loop fires this timer after the function has returned, so `act` is captured
    // by copy.
    QTimer::singleShot(50, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w);
                dialog != nullptr && dialog->isVisible()) {
                act(*dialog);
                return;
            }
        }
        ADD_FAILURE() << "no file dialog";
    });
}

// In the filter string each label and its pattern are separated by a bar, and two bars end the
// list.
CFileDialog LoaderFileDialog() {
    return CFileDialog(TRUE, L"bin", L"*.bin",
                       OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE | OFN_NONETWORKBUTTON |
                           OFN_DONTADDTORECENT,
                       L"Bin Files (*.bin)|*.bin|Hex Files (*.hex)|*.hex|All Files (*.*)|*.*||");
}

} // namespace

TEST(FileDialog, ANameTypedWithoutExtensionGetsBin) {
    TempDir dir;
    dir.Write("fw.bin", "x");
    CFileDialog dialog = LoaderFileDialog();
    QStringList filters;
    QString selectedFilter;
    WhenTheDialogIsUp([&](QFileDialog& d) {
        filters = d.nameFilters();
        selectedFilter = d.selectedNameFilter();
        d.setDirectory(QString::fromStdString(dir.path().string()));
        // The typed name has no extension; the dialog has to add "bin" to find the existing file.
        d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("fw"));
        // QFileDialog::accept is protected, so it is called by name.
        QMetaObject::invokeMethod(&d, "accept");
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), WidenAnsi((dir.path() / "fw.bin").string()));
    EXPECT_EQ(dialog.GetFileName(), L"fw.bin");
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("Bin Files (*.bin)"), QStringLiteral("Hex Files (*.hex)"),
                           QStringLiteral("All Files (*.*)")}));
    EXPECT_EQ(selectedFilter, QStringLiteral("Bin Files (*.bin)"));
}

TEST(FileDialog, CancelIsNotOk) {
    CFileDialog dialog = LoaderFileDialog();
    WhenTheDialogIsUp([](QFileDialog& d) { d.reject(); });
    EXPECT_NE(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.GetPathName().empty());
}
