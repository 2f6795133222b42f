/*
 * Runs every test case in one Qt application, which is a QApplication when widget tests are built.
 */
#include "core/platform/Localization.h"

#include <gtest/gtest.h>

#ifdef VELLUMO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Built after InitGoogleTest has taken gtest's own flags out of argc and argv.
    TestApplication app(argc, argv);
    // The tests read the English texts.
    platform::installTranslations(QLocale(QLocale::English));
    return RUN_ALL_TESTS();
}
