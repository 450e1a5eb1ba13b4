// The main of every test program: a real QApplication on Qt's offscreen platform unless the
// environment asks for another, so that widgets are real and nothing needs a display.
#ifdef VISTOLO_TEST_ACCESSIBILITY
#include "platform/accessibility/accessibility.h"
#endif

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run this program for the one test; "threadsafe" keeps Qt's threads sane.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QApplication app(argc, argv);
#ifdef VISTOLO_TEST_ACCESSIBILITY
    // As the program does at start: assistive technology reads the controls through our layer.
    platform::accessibility::install();
#endif
    return RUN_ALL_TESTS();
}
