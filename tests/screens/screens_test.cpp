// With two screens, "the screen" is the one that holds the program's window.
#include "platform/runtime.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Set before main() makes the application: a small screen and a large one right of it.
const bool twoScreens =
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VISTOLO_TWO_SCREENS_CONFIG);

struct ScreenCase {
    const char* screen;  // where the focused window lies
    float width, height; // twips
};

QScreen* screenNamed(const char* name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String(name))
            return s;
    return nullptr;
}

class Screens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Screens, TheOneThatHoldsTheFocusedWindowIsMeasured) {
    ASSERT_TRUE(twoScreens);
    QScreen* screen = screenNamed(GetParam().screen);
    ASSERT_NE(screen, nullptr);
    QWidget window;
    window.setGeometry(QRect(screen->geometry().topLeft() + QPoint(50, 50), QSize(200, 100)));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(window.screen(), screen);
    EXPECT_EQ(platform::screenWidth(), GetParam().width);
    EXPECT_EQ(platform::screenHeight(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Table, Screens,
                         ::testing::Values(ScreenCase{"small", 800 * 15, 600 * 15},
                                           ScreenCase{"large", 1920 * 15, 1080 * 15}));

TEST(ScreensWithoutWindow, ThePrimaryOneIsMeasured) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(platform::screenWidth(), primary->geometry().width() * 15);
    EXPECT_EQ(platform::screenHeight(), primary->geometry().height() * 15);
}

} // namespace
