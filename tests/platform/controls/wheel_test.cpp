// The wheel over controls: a box's Wheel handler gets it from what it holds, and a scroll bar
// with a handler takes no wheel step of its own.
#include "platform/controls/label.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/vscrollbar.h"
#include "support/wheel.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One call of a handler as the recorder saw it; the comparison lets a test check a whole list of
// calls at once, their order and number included.
struct Seen {
    const char* who;
    int angle;
    int pixels;
    bool operator==(const Seen&) const = default;
};

class Wheel : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(400, 300);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // The handler returned keeps this and the bare pointer, so it must not be called after the
    // fixture is gone, and the text must outlive it, as a literal does.
    platform::WheelHandler recorder(const char* who) {
        return [this, who](const platform::WheelArgs& a) {
            seen.push_back({who, a.angle, a.pixels});
        };
    }

    QWidget host;
    std::vector<Seen> seen;
};

TEST_F(Wheel, AWindowlessCaptionsWheelGoesToTheNearestBoxThatTakesIt) {
    platform::PictureBox outer(QStringLiteral("Frame1"), &host);
    outer.move(0, 0, 6000, 4500);
    outer.setVisible(platform::True);
    platform::PictureBox inner(QStringLiteral("Picture1"), outer.clientWidget(),
                               platform::Border::None);
    inner.move(0, 0, 3000, 3000);
    inner.setVisible(platform::True);
    platform::Label caption(QStringLiteral("Label1"), inner);
    caption.move(150, 150, 1500, 300);
    caption.setVisible(platform::True);
    // The label is drawn on a layer, so its centre is mapped from that layer to the host, whose
    // coordinates childAt and the wheel calls use.
    const QPoint over = caption.layer()->mapTo(&host, caption.pixelRect().center());
    ASSERT_EQ(host.childAt(over), caption.layer());

    outer.onWheel = recorder("Frame1");
    testing_support::systemWheel(&host, over, -120, 0);
    // Until here only the outer box has a handler, so the turn of -120 passed the inner one by.
    // From now on the inner box is nearer and takes 15 and 4 alone.
    inner.onWheel = recorder("Picture1");
    testing_support::systemWheel(&host, over, 15, 4);
    // No turn at all (a touchpad scroll's end): no handler's.
    testing_support::systemWheel(&host, over, 0, 0);
    EXPECT_EQ(seen, (std::vector<Seen>{{"Frame1", -120, 0}, {"Picture1", 15, 4}}));
}

TEST_F(Wheel, AScrollBarWithAHandlerTakesNoStepOfItsOwn) {
    platform::VScrollBar bar(QStringLiteral("VScroll1"), &host);
    bar.move(0, 0, 255, 3000);
    bar.setVisible(platform::True);
    bar.setMax(100);
    int moves = 0; // Change or Scroll
    bar.onChange = [&] { ++moves; };
    bar.onScroll = [&] { ++moves; };
    const QPoint over = bar.widget()->geometry().center();
    ASSERT_EQ(host.childAt(over), bar.widget());
    bar.setValue(50);
    // Setting the value to 50 may itself count as a move, so the count starts again here.
    moves = 0;
    bar.onWheel = recorder("VScroll1");
    testing_support::systemWheel(&host, over, -120, -9);
    testing_support::systemWheel(&host, over, 120, 0);
    EXPECT_EQ(bar.value(), 50);
    // A step down and a step up could cancel out and leave 50, so the value alone would not show
    // them; the count does.
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(seen, (std::vector<Seen>{{"VScroll1", -120, -9}, {"VScroll1", 120, 0}}));
}

} // namespace
