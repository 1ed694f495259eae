// The main of every test program: a QApplication (offscreen under ctest), the loader's
// resources, and the user's locale for 8-bit text.
#include "../../app/Resources.h"
#include "../../platform/text.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    AfxPrepareProcess();
    QApplication app(argc, argv);
    UseLoaderResources();
    return RUN_ALL_TESTS();
}
