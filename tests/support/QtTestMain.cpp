// The main of every test program: a QApplication (offscreen under ctest), the loader's
// resources, and the user's locale for 8-bit text.
#include "../../app/Resources.h"
#include "../../platform/services/text.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    AfxPrepareProcess();
    QApplication app(argc, argv);
    UseLoaderResources();
    // What a file dialog remembers goes to settings of the test's own, never the user's.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    return RUN_ALL_TESTS();
}
