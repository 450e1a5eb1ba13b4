// With two screens, "the screen" of a window is the one that holds it.
#include "platform/controls/form.h"
#include "platform/controls/runtime.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Set before main() makes the application: a small screen and a large one right of it.
const bool twoScreens =
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VISTOLO_TWO_SCREENS_CONFIG);

struct ScreenCase {
    const char* screen;  // where the window lies
    float width, height; // twips
    float left;          // twips
    friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.screen; }
};

QScreen* screenNamed(const char* name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String(name))
            return s;
    return nullptr;
}

class Screens : public ::testing::TestWithParam<ScreenCase> {};

// A window of the program measures the screen it lies on, whichever of the two.
TEST_P(Screens, TheOneThatHoldsTheWindowIsMeasured) {
    ASSERT_TRUE(twoScreens);
    QScreen* screen = screenNamed(GetParam().screen);
    ASSERT_NE(screen, nullptr);
    platform::Form form(QStringLiteral("F"));
    form.show();
    form.widget()->setGeometry(
        QRect(screen->geometry().topLeft() + QPoint(50, 50), QSize(200, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.widget()));
    ASSERT_EQ(form.widget()->screen(), screen);
    EXPECT_EQ(platform::screenWidth(form), GetParam().width);
    EXPECT_EQ(platform::screenHeight(form), GetParam().height);
    EXPECT_EQ(platform::screenLeft(form), GetParam().left);
    EXPECT_EQ(platform::screenTop(form), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Screens,
                         ::testing::Values(ScreenCase{"small", 800 * 15, 600 * 15, 0},
                                           ScreenCase{"large", 1920 * 15, 1080 * 15, 800 * 15}),
                         [](const auto& row) { return std::string(row.param.screen); });

} // namespace
