#include "platform/controls/picturebox.h"
#include "platform/controls/windowless.h"
#include "platform/core/twips.h"
#include "support/paintcounter.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A windowless control that counts its paints.
class Counted final : public platform::WindowlessControl {
public:
    explicit Counted(platform::Container& host)
        : WindowlessControl(QStringLiteral("counted"), host, QAccessible::Graphic) {}
    mutable int painted = 0;

private:
    void paint(QPainter& p, const QRect& rect) const override {
        ++painted;
        p.fillRect(rect, Qt::darkGreen);
    }
};

using testing_support::PaintCounter;

constexpr int Cell = 20;    // pixels
constexpr int Columns = 10; // a grid of 10 x 400 controls, 20 pixels square each
constexpr int Rows = 400;

// A tall sheet of windowless controls inside a small viewport, as the thumbnails lie.
class WindowlessGrid : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(Columns * Cell, 200);
        sheet.move(0, 0, platform::pixelsToTwips(Columns * Cell),
                   platform::pixelsToTwips(Rows * Cell));
        sheet.setVisible(platform::True);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c) {
                auto control = std::make_unique<Counted>(sheet);
                control->move(platform::pixelsToTwips(c * Cell), platform::pixelsToTwips(r * Cell),
                              platform::pixelsToTwips(Cell), platform::pixelsToTwips(Cell));
                control->setVisible(platform::True);
                controls.push_back(std::move(control));
            }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        layer = controls.front()->layer();
        ASSERT_NE(layer, nullptr);
    }

    Counted& at(int row, int column) { return *controls[std::size_t(row * Columns + column)]; }

    void forgetPaints() {
        for (auto& c : controls)
            c->painted = 0;
    }

    QWidget window;
    platform::PictureBox sheet{QStringLiteral("Picture1"), &window, platform::Border::None};
    std::vector<std::unique_ptr<Counted>> controls;
    platform::WindowlessLayer* layer = nullptr;
};

TEST_F(WindowlessGrid, APaintOfARectangleTouchesOnlyTheControlsInIt) {
    forgetPaints();
    // Rows 2 to 4, columns 3 to 5: nine controls, and none of their neighbours.
    const QRect rect(3 * Cell + 1, 2 * Cell + 1, 3 * Cell - 2, 3 * Cell - 2);
    layer->repaint(rect);
    int painted = 0;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            const bool inside = r >= 2 && r <= 4 && c >= 3 && c <= 5;
            EXPECT_EQ(at(r, c).painted, inside ? 1 : 0) << r << ", " << c;
            painted += at(r, c).painted;
        }
    EXPECT_EQ(painted, 9);
    // The paint looked at a band of rows near the rectangle, not at the 4,000 controls.
    EXPECT_GE(layer->examinedByLastPaint(), 9u);
    EXPECT_LE(layer->examinedByLastPaint(), std::size_t(Columns * 16));
}

TEST_F(WindowlessGrid, TheIndexFollowsMovesAndRemovalsAndKeepsTheOrder) {
    const QRect rect(0, 0, Columns * Cell, Cell); // the first row
    EXPECT_EQ(layer->controlsMeeting(rect).size(), std::size_t(Columns));
    // The last control moves onto the first: it is drawn over it, and hit there.
    Counted& last = at(Rows - 1, Columns - 1);
    last.move(0, 0, platform::pixelsToTwips(Cell), platform::pixelsToTwips(Cell));
    const std::vector<platform::WindowlessControl*> meeting = layer->controlsMeeting(rect);
    ASSERT_EQ(meeting.size(), std::size_t(Columns + 1));
    EXPECT_EQ(meeting.front(), &at(0, 0));
    EXPECT_EQ(meeting.back(), &last) << "later controls come after earlier ones";
    EXPECT_EQ(layer->controlAt(QPoint(5, 5)), &last);
    EXPECT_EQ(layer->controlAt(QPoint(Columns * Cell - 5, (Rows - 1) * Cell + 5)), nullptr)
        << "nothing is left where it was";
    last.setVisible(platform::False);
    EXPECT_EQ(layer->controlAt(QPoint(5, 5)), &at(0, 0)) << "a hidden control is not hit";
    controls.erase(controls.begin()); // control (0, 0) goes
    EXPECT_EQ(layer->controlAt(QPoint(5, 5)), nullptr);
    EXPECT_EQ(layer->controlsMeeting(rect).size(), std::size_t(Columns))
        << "the hidden one still meets the rectangle";
}

TEST_F(WindowlessGrid, AChangeOutOfSightPaintsNothing) {
    PaintCounter counter;
    layer->installEventFilter(&counter);
    EXPECT_EQ(layer->visibleRect(), QRect(0, 0, Columns * Cell, 200));
    QCoreApplication::processEvents();
    counter.paints = 0;
    // Row 100 lies far below the 200-pixel window.
    at(100, 4).setVisible(platform::False);
    at(101, 4).move(0, platform::pixelsToTwips(150 * Cell), platform::pixelsToTwips(Cell),
                    platform::pixelsToTwips(Cell));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    // A change in sight paints its own place, even when one out of sight comes with it.
    forgetPaints();
    at(1, 4).setVisible(platform::False);
    at(120, 4).setVisible(platform::False);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    int painted = 0;
    for (const auto& c : controls)
        painted += c->painted;
    EXPECT_EQ(painted, 0) << "no control lies where the hidden one was";
    // Scrolled to, the sheet shows what changed while out of sight.
    sheet.setTop(-platform::pixelsToTwips(100 * Cell));
    forgetPaints();
    QCoreApplication::processEvents();
    EXPECT_EQ(layer->visibleRect(), QRect(0, 100 * Cell, Columns * Cell, 200));
    EXPECT_EQ(at(100, 4).painted, 0) << "hidden";
    EXPECT_EQ(at(100, 3).painted, 1);
    const QImage shown = window.grab().toImage();
    EXPECT_NE(shown.pixelColor(4 * Cell + Cell / 2, Cell / 2), QColor(Qt::darkGreen));
    EXPECT_EQ(shown.pixelColor(3 * Cell + Cell / 2, Cell / 2), QColor(Qt::darkGreen));
}

} // namespace
