// Scrolling the sheet by the viewport's keys and by distances, through the scroll bar.
#include "sheet/scrolling.h"
#include "sheet/sheet.h"
#include "sheet_fixture.h"

#include <QAccessible>
#include <QApplication>

namespace {

using namespace sheet_tests;
using vistolo::MostraCartella;

struct KeyCase {
    const char* name;
    std::vector<Qt::Key> keys;
    const char* target;   // the control with the focus
    const char* expected; // "0", "page" (units of one viewport), "max", or a sum "max-page"
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class SheetKeys : public SheetFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SheetKeys, PageUpPageDownHomeAndEndMoveTheBarWithinItsRange) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    // Ten rows, 16650 twips, in a viewport 5655 high inside its border: the bar runs to
    // (16650 - 5655) / 50 = 220, and a page is 5655 / 50 = 113 of its steps.
    const std::int32_t max = 220;
    const std::int32_t page = 113;
    ASSERT_EQ(foto->VScroll1.max(), max);
    ASSERT_EQ(foto->Frame1.scaleHeight(), 5655);
    QWidget* target = QString::fromLatin1(GetParam().target) == QLatin1String("Picture1")
                          ? foto->Picture1.widget()
                          : foto->Frame1.widget();
    target->setFocus();
    for (Qt::Key key : GetParam().keys)
        QTest::keyClick(QApplication::focusWidget(), key);
    const QString expected = QString::fromLatin1(GetParam().expected);
    const std::int32_t value = expected == QLatin1String("0")          ? 0
                               : expected == QLatin1String("page")     ? page
                               : expected == QLatin1String("max")      ? max
                               : expected == QLatin1String("max-page") ? max - page
                                                                       : -1;
    EXPECT_EQ(foto->VScroll1.value(), value);
    // A screen reader reads the bar's new value.
    QAccessibleValueInterface* bar =
        QAccessible::queryAccessibleInterface(foto->VScroll1.widget())->valueInterface();
    EXPECT_EQ(bar->currentValue().toInt(), value);
    EXPECT_EQ(bar->maximumValue().toInt(), max);
    // What the bar's Change does: the sheet follows it and the viewport keeps the keys.
    EXPECT_EQ(foto->Picture1.top(), -50.0f * static_cast<float>(value));
    if (value != 0) {
        EXPECT_EQ(QApplication::focusWidget(), foto->Frame1.widget());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SheetKeys,
    ::testing::Values(KeyCase{"PageDown", {Qt::Key_PageDown}, "Frame1", "page"},
                      KeyCase{"PageDownTwiceStopsAtTheEnd",
                              {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown},
                              "Frame1",
                              "max"},
                      KeyCase{"EndThenPageUp", {Qt::Key_End, Qt::Key_PageUp}, "Frame1", "max-page"},
                      KeyCase{"PageUpAtTheTopStays", {Qt::Key_PageUp}, "Frame1", "0"},
                      KeyCase{"HomeAfterEnd", {Qt::Key_End, Qt::Key_Home}, "Frame1", "0"},
                      KeyCase{
                          "FromTheSheetInsideTheViewport", {Qt::Key_PageDown}, "Picture1", "page"},
                      KeyCase{"OtherKeysDoNothing", {Qt::Key_Down, Qt::Key_A}, "Frame1", "0"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SheetFixture, NothingMovesWhileTheBarIsHidden) {
    MostraCartella(folder(QStringLiteral("tre"), 3));
    ASSERT_EQ(foto->VScroll1.visible(), platform::False);
    foto->Frame1.setFocus();
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_End})
        QTest::keyClick(foto->Frame1.widget(), key);
    EXPECT_EQ(foto->VScroll1.value(), 0);
    EXPECT_EQ(foto->Picture1.top(), 0);
}

// Small moves add up: less than a step of the bar (50 twips) is kept for the next move the same
// way, and dropped when the direction turns or a page or an end is asked for.
TEST_F(SheetFixture, DistancesMoveByWholeStepsAndKeepTheRestForTheNextMove) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    struct Move {
        std::int32_t twips;
        std::int32_t value; // the bar's value after it
    };
    const Move moves[] = {{30, 0},    {30, 1},    {45, 2},  {-10, 2},  {-45, 1},
                          {1665, 34}, {-1665, 1}, {100, 3}, {-150, 0}, {-50, 0}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.twips);
        vistolo::scrollSheetByTwips(m.twips);
        EXPECT_EQ(foto->VScroll1.value(), m.value);
        EXPECT_EQ(foto->Picture1.top(), -50.0f * static_cast<float>(m.value));
    }
    vistolo::scrollSheetByTwips(40);
    vistolo::scrollSheetToTop(); // drops the 40 kept
    vistolo::scrollSheetByTwips(10);
    EXPECT_EQ(foto->VScroll1.value(), 0);
    vistolo::scrollSheetByTwips(1000000);
    EXPECT_EQ(foto->VScroll1.value(), foto->VScroll1.max()) << "held at the end";
}

// A sheet shorter than its viewport while the bar shows (the window grew): the bar's maximum lies
// below its minimum and moving towards the end pushes the sheet down, as the bar itself does.
TEST_F(SheetFixture, ABarWhoseMaximumLiesBelowItsMinimumIsMovedTheSameWay) {
    MostraCartella(folder(QStringLiteral("trenta"), 30));
    foto->Picture1.setHeight(1665);
    vistolo::AggiornaScorrimento();
    ASSERT_EQ(foto->VScroll1.max(), -80);
    vistolo::scrollSheetByPages(1);
    EXPECT_EQ(foto->VScroll1.value(), -80) << "a page is more than the range";
    EXPECT_EQ(foto->Picture1.top(), 4000);
    vistolo::scrollSheetToTop();
    EXPECT_EQ(foto->VScroll1.value(), 0);
    vistolo::scrollSheetByTwips(500);
    EXPECT_EQ(foto->VScroll1.value(), -10);
    vistolo::scrollSheetToEnd();
    EXPECT_EQ(foto->VScroll1.value(), -80);
}

} // namespace
