// The sheet's keys with a thumbnail focused: from each key and place to the thumbnail that takes
// the focus and the scroll bar's value that brings it into sight; Tab between the tree and the
// sheet; the focus frame; where the focus goes at a click and at a new fill.
#include "sheet/sheet.h"
#include "sheet/thumbnail_focus.h"
#include "sheet_fixture.h"

#include <QApplication>
#include <QTimer>

namespace {

using namespace sheet_tests;
using vistolo::focusedThumbnail;
using vistolo::focusThumbnail;
using vistolo::MostraCartella;

struct KeyCase {
    const char* name;
    int perRow;         // 3 as filled, 4 after a re-flow to a wider viewport
    std::int32_t from;  // the focused thumbnail
    std::int32_t barAt; // the bar's value before the key
    Qt::Key key;
    std::int32_t to;  // the focused thumbnail after it
    std::int32_t bar; // the bar's value after it
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class SheetFocusKeys : public SheetFixture, public ::testing::WithParamInterface<KeyCase> {};

// 22 pictures, in a viewport whose inner height 5655 holds three whole rows of 1665. Three a row:
// eight rows, the last holding 22 alone; the sheet is 13320 high and the bar runs to 153. Four a
// row: six rows, the last holding 21 and 22; the sheet is 9990 high and the bar runs to 87. The
// viewport shows the sheet from 50 times the bar's value down, 5655 of it.
TEST_P(SheetFocusKeys, AKeyMovesTheFocusAlongTheRowsAsLaidOutAndTheBarBringsItIntoSight) {
    const KeyCase& c = GetParam();
    MostraCartella(folder(QStringLiteral("ventidue"), 22));
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    ASSERT_EQ(foto->VScroll1.max(), 153);
    ASSERT_EQ(foto->Foto1(4).left(), 0.0f) << "three a row";
    if (c.perRow == 4) {
        // What the layout does for a wider viewport: the rows flow again, the bar goes to the top.
        foto->Frame1.setWidth(6000);
        vistolo::RiflussoMiniature(22);
        vistolo::AggiornaScorrimento();
        ASSERT_EQ(foto->Foto1(5).left(), 0.0f) << "four a row";
        ASSERT_EQ(foto->Foto1(4).top(), 0.0f);
        ASSERT_EQ(foto->VScroll1.max(), 87);
    }
    foto->Frame1.setFocus();
    focusThumbnail(c.from);
    ASSERT_EQ(focusedThumbnail(), c.from);
    foto->VScroll1.setValue(c.barAt);
    QTest::keyClick(QApplication::focusWidget(), c.key);
    EXPECT_EQ(focusedThumbnail(), c.to);
    EXPECT_EQ(foto->VScroll1.value(), c.bar);
    EXPECT_EQ(foto->Picture1.top(), -50.0f * static_cast<float>(c.bar)) << "the sheet follows";
    EXPECT_TRUE(foto->Frame1.hasFocus()) << "the keyboard stays in the sheet";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SheetFocusKeys,
    ::testing::Values(
        KeyCase{"FirstRight", 3, 1, 0, Qt::Key_Right, 2, 0},
        KeyCase{"FirstLeftStays", 3, 1, 0, Qt::Key_Left, 1, 0},
        KeyCase{"FirstUpStays", 3, 1, 0, Qt::Key_Up, 1, 0},
        KeyCase{"FirstDown", 3, 1, 0, Qt::Key_Down, 4, 0},
        // Three rows down: row 4, whose bottom at 6660 shows from 21 on.
        KeyCase{"FirstPageDownByTheThreeRowsInSight", 3, 1, 0, Qt::Key_PageDown, 10, 21},
        KeyCase{"FirstEnd", 3, 1, 0, Qt::Key_End, 22, 153},
        KeyCase{"FirstScrolledAwayComesBackWithTheNext", 3, 1, 153, Qt::Key_Right, 2, 0},
        KeyCase{"MiddleLeft", 3, 11, 21, Qt::Key_Left, 10, 21},
        KeyCase{"MiddleRight", 3, 11, 21, Qt::Key_Right, 12, 21},
        KeyCase{"MiddleUpInSight", 3, 11, 21, Qt::Key_Up, 8, 21},
        // Row 5 ends at 8325: (8325 - 5655) / 50 = 53.4, so 54.
        KeyCase{"MiddleDown", 3, 11, 21, Qt::Key_Down, 14, 54},
        KeyCase{"MiddlePageUpStopsAtTheFirstRow", 3, 11, 21, Qt::Key_PageUp, 2, 0},
        KeyCase{"MiddlePageDown", 3, 11, 21, Qt::Key_PageDown, 20, 120},
        KeyCase{"MiddleHome", 3, 11, 21, Qt::Key_Home, 1, 0},
        KeyCase{"EndOfAShortRowFromTheColumnBeyondIt", 3, 21, 120, Qt::Key_Down, 22, 153},
        KeyCase{"EndOfAShortRowFromTheMiddleColumn", 3, 20, 120, Qt::Key_Down, 22, 153},
        KeyCase{"LastRightStays", 3, 22, 153, Qt::Key_Right, 22, 153},
        KeyCase{"LastDownStays", 3, 22, 153, Qt::Key_Down, 22, 153},
        KeyCase{"LastPageDownStays", 3, 22, 153, Qt::Key_PageDown, 22, 153},
        KeyCase{"LastLeft", 3, 22, 153, Qt::Key_Left, 21, 153},
        KeyCase{"LastUp", 3, 22, 153, Qt::Key_Up, 19, 153},
        // Three rows up: row 5 at 6660, above the sheet's part in sight from 7650.
        KeyCase{"LastPageUp", 3, 22, 153, Qt::Key_PageUp, 13, 133},
        KeyCase{"LastHome", 3, 22, 153, Qt::Key_Home, 1, 0},
        KeyCase{"ReflowedDownByFour", 4, 2, 0, Qt::Key_Down, 6, 0},
        KeyCase{"ReflowedUp", 4, 10, 0, Qt::Key_Up, 6, 0},
        KeyCase{"ReflowedRightAcrossTheRowsEnd", 4, 4, 0, Qt::Key_Right, 5, 0},
        KeyCase{"ReflowedLeftAcrossTheRowsStart", 4, 5, 0, Qt::Key_Left, 4, 0},
        // The last row, 21 and 22, ends at 9990: (9990 - 5655) / 50 = 86.7, so 87.
        KeyCase{"ReflowedEndOfAShortRow", 4, 19, 0, Qt::Key_Down, 22, 87},
        KeyCase{"ReflowedEndOfAShortRowFromTheLastColumn", 4, 20, 0, Qt::Key_Down, 22, 87},
        KeyCase{"ReflowedLastUp", 4, 22, 87, Qt::Key_Up, 18, 87},
        KeyCase{"ReflowedPageDown", 4, 1, 0, Qt::Key_PageDown, 13, 21},
        KeyCase{"ReflowedEnd", 4, 1, 0, Qt::Key_End, 22, 87}),
    [](const auto& row) { return std::string(row.param.name); });

// Keys that move nothing leave the focus and the bar alone.
TEST_F(SheetFixture, KeysThatMoveNothingLeaveTheFocusAndTheBar) {
    MostraCartella(folder(QStringLiteral("dieci"), 10));
    foto->Frame1.setFocus();
    focusThumbnail(5);
    foto->VScroll1.setValue(3);
    for (Qt::Key key : {Qt::Key_A, Qt::Key_F10, Qt::Key_Delete})
        QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(focusedThumbnail(), 5);
    EXPECT_EQ(foto->VScroll1.value(), 3);
}

// What the window draws at a thumbnail and its caption: their frame shows while the thumbnail
// has the focus and the keyboard is in the sheet.
QImage thumbnailAsShown(const vistolo::Foto& f, int k) {
    const QRect r = f.Foto1(k).pixelRect() | f.Label1(k).pixelRect();
    const QPoint corner = f.Foto1(k).layer()->mapTo(f.widget(), r.topLeft());
    return f.widget()->grab().toImage().copy(QRect(corner, r.size()));
}

TEST_F(SheetFixture, TabTakesTheKeyboardIntoTheSheetOnThumbnailOneWithItsFrameAndBack) {
    MostraCartella(folder(QStringLiteral("sei"), 6));
    const QImage plain1 = thumbnailAsShown(*foto, 1);
    const QImage plain2 = thumbnailAsShown(*foto, 2);
    foto->TreeView1.setFocus();
    ASSERT_TRUE(foto->TreeView1.hasFocus());
    EXPECT_EQ(focusedThumbnail(), 0) << "no thumbnail has been given the focus yet";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(foto->Frame1.hasFocus()) << "Tab goes to the sheet's viewport";
    EXPECT_EQ(focusedThumbnail(), 1) << "the first entry focuses thumbnail 1";
    EXPECT_NE(thumbnailAsShown(*foto, 1), plain1) << "its focus frame";
    EXPECT_EQ(thumbnailAsShown(*foto, 2), plain2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(thumbnailAsShown(*foto, 1), plain1) << "the frame moved on";
    EXPECT_NE(thumbnailAsShown(*foto, 2), plain2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(foto->TreeView1.hasFocus()) << "Tab goes back to the tree";
    EXPECT_EQ(thumbnailAsShown(*foto, 2), plain2) << "no frame without the keyboard";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(foto->Frame1.hasFocus()) << "Shift+Tab goes to the sheet too";
    EXPECT_EQ(focusedThumbnail(), 2) << "the focus stays where it was in the same sheet";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(foto->TreeView1.hasFocus());
}

TEST_F(SheetFixture, AClickMovesTheFocusAndANewFillPutsItOnTheFirstWhenTheSheetHasTheKeyboard) {
    MostraCartella(folder(QStringLiteral("sei"), 6));
    const platform::Image& fifth = foto->Foto1(5);
    // The middle button, which opens nothing.
    QTest::mouseClick(fifth.layer(), Qt::MiddleButton, Qt::NoModifier, fifth.pixelRect().center());
    EXPECT_EQ(focusedThumbnail(), 5);
    EXPECT_TRUE(foto->Frame1.hasFocus()) << "the click took the keyboard to the sheet";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(foto->TreeView1.hasFocus()) << "and Shift+Tab takes it out to the tree";
    QTest::mouseClick(fifth.layer(), Qt::MiddleButton, Qt::NoModifier, fifth.pixelRect().center());
    // Another fill while the sheet has the keyboard: thumbnail 1 of the new sheet.
    MostraCartella(folder(QStringLiteral("tre"), 3));
    EXPECT_EQ(focusedThumbnail(), 1);
    // A fill while the tree has it: none until the keyboard comes.
    foto->TreeView1.setFocus();
    MostraCartella(folder(QStringLiteral("sei"), 6));
    EXPECT_EQ(focusedThumbnail(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusedThumbnail(), 1);
    // An empty folder leaves nothing to focus: the keys scroll as ever.
    MostraCartella(folder(QStringLiteral("vuota"), 0));
    EXPECT_EQ(focusedThumbnail(), 0);
}

// Keys that come while a fill runs (at its yields) move among the thumbnails shown so far.
TEST_F(SheetFixture, KeysDuringAFillMoveAmongTheThumbnailsShownSoFar) {
    foto->Frame1.setFocus();
    std::int32_t endDuringTheFill = -1;
    QTimer atEachYield;
    atEachYield.setInterval(0);
    QObject::connect(&atEachYield, &QTimer::timeout, [&] {
        if (endDuringTheFill >= 0 || !foto->Foto1.exists(4) ||
            foto->Foto1(4).visible() != platform::True)
            return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        endDuringTheFill = focusedThumbnail();
    });
    atEachYield.start();
    MostraCartella(folder(QStringLiteral("dieci"), 10));
    atEachYield.stop();
    EXPECT_GE(endDuringTheFill, 4) << "End went to a thumbnail shown";
    EXPECT_LT(endDuringTheFill, 10) << "not to one yet to come";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(focusedThumbnail(), 10);
}

} // namespace
