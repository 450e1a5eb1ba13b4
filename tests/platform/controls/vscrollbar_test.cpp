#include "platform/controls/vscrollbar.h"
#include "platform/core/twips.h"
#include "support/paintcounter.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using testing_support::PaintCounter;

// A sheet of thousands of rows sets the range at every row: while the thumb stays where and as
// big as it is, the bar is not drawn again; a change that shows is.
TEST(VScrollBarPaint, ARangeThatLeavesTheBarLookingTheSameDrawsNothing) {
    QWidget window;
    window.resize(100, 400);
    platform::VScrollBar bar(QStringLiteral("VScroll1"), &window);
    bar.move(0, 0, platform::pixelsToTwips(16), platform::pixelsToTwips(300));
    bar.setVisible(platform::True);
    bar.setLargeChange(33);
    bar.setSmallChange(33);
    bar.setMax(100000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents(); // the first drawing
    PaintCounter counter;
    bar.widget()->installEventFilter(&counter);
    for (int row = 1; row <= 50; ++row) {
        bar.setValue(0);
        bar.setMin(0);
        bar.setMax(100000 + 33 * row);
        bar.setLargeChange(33);
        bar.setSmallChange(33);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    bar.setMax(40); // the thumb grows to most of the bar
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    bar.setValue(20); // and moves
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 2);
    EXPECT_EQ(bar.widget()->property("maximum").toInt(), 40) << "the widget has the range";
}

} // namespace
