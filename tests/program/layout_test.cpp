/*
 * Checks where the window puts its tree, splitter, viewport and thumbnails, in twips, after it is
 * resized, its splitter is dragged or a folder is shown. The fixture starts a window over a
 * temporary drive C:, its helpers resize that window and fill the sheet, and the tests read the
 * controls' places back. A layout comes either from a new window size or from Disponi, whose
 * argument is the splitter position that the viewport's width is worked out from. The last tests
 * follow what a layout does to the scroll position and to the keyboard.
 */
#include "app/foto.h"
#include "app/globals.h"
#include "platform/controls/runtime.h"
#include "program/layout.h"
#include "sheet/sheet.h"
#include "sheet/thumbnail_focus.h"
#include "support/pictures.h"
#include "support/printers.h"
#include "support/program_window.h"
#include "support/tempfolder.h"
#include "tree/tree_state.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using vistolo::Foto;

class LayoutTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use foto without
    // checking it.
    void SetUp() override { ASSERT_TRUE(testing_support::startProgramWindow(foto)); }

    void resize(float w, float h) {
        foto->setWidth(w);
        foto->setHeight(h);
        // Runs the pending events, so that the expectations after a resize see the layout it
        // causes.
        QCoreApplication::processEvents();
    }

    // Fills the sheet with n pictures of a fixture folder.
    void fill(int n) {
        // The count is the folder's name, so fills of different sizes never share a folder, and a
        // test can name the folder again: fill(30) shows C:\f30.
        const QString name = QStringLiteral("f%1").arg(n);
        drive.mkdir(name);
        // Three padded digits keep the order of the names the same as that of the numbers: p002
        // comes before p010.
        for (int i = 0; i < n; ++i)
            drive.write(name + QStringLiteral("/p%1.bmp").arg(i, 3, 10, QLatin1Char('0')),
                        testing_support::bmpBytes(Qt::darkCyan, QSize(8, 8)));
        vistolo::MostraCartella(QStringLiteral("C:\\") + name);
    }

    // The order of these members matters: table reads drive's path when it is built, and foto,
    // declared last, is destroyed first, while the drive and its folder are still there.
    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
    std::unique_ptr<Foto> foto;
};

// The expected values follow from the window's size: heights are 6000 - 700 = 5300, and the
// viewport's width is 9120 - 3000 - 280 = 5840, where 3000 is the tree's width.
TEST_F(LayoutTest, AWindow9120By6000) {
    resize(9120, 6000);
    const Foto& f = *foto;
    EXPECT_EQ(f.TreeView1.left(), 30);
    EXPECT_EQ(f.TreeView1.top(), 180);
    EXPECT_EQ(f.TreeView1.width(), 3000);
    EXPECT_EQ(f.TreeView1.height(), 5300);
    EXPECT_EQ(f.Barra_Mobile_Vert.left(), 3000);
    EXPECT_EQ(f.Barra_Mobile_Vert.top(), 180);
    EXPECT_EQ(f.Barra_Mobile_Vert.height(), 5300);
    EXPECT_EQ(f.Barra_Mobile_Vert.width(), 75);
    EXPECT_EQ(f.Frame1.left(), 3080);
    EXPECT_EQ(f.Frame1.top(), 180);
    EXPECT_EQ(f.Frame1.width(), 5840);
    EXPECT_EQ(f.Frame1.height(), 5300);
    EXPECT_EQ(f.Picture1.left(), 0);
    EXPECT_EQ(f.Picture1.top(), 0);
    EXPECT_EQ(f.Picture1.width(), 5840);
    EXPECT_EQ(f.Picture1.height(), 5300) << "no thumbnails: the sheet keeps the viewport's size";
    // The bar's place overlaps the viewport, which ends at 3080 + 5840 = 8920. Once the bar shows,
    // the viewport gives up 240 and ends at 8680, left of it.
    EXPECT_EQ(f.VScroll1.left(), 8740);
    EXPECT_EQ(f.VScroll1.top(), 180);
    EXPECT_EQ(f.VScroll1.height(), 5300);
    EXPECT_EQ(f.VScroll1.width(), 240);
}

// A cell is 1410 wide and 1665 high, the caption starting 1410 below the cell's top. 5840 / 1410
// gives four columns, and ten thumbnails make three rows, 4995 high, which fit in 5300 without the
// bar.
TEST_F(LayoutTest, TenThumbnailsFourARowAndThreeWithTheBar) {
    resize(9120, 6000);
    fill(10);
    resize(9120, 6000 + 15); // a resize lays them out again
    resize(9120, 6000);
    ASSERT_EQ(foto->VScroll1.visible(), platform::False);
    for (int k = 1; k <= 10; ++k) {
        // Thumbnails count from 1, hence k - 1: the sixth is in column 5 % 4 = 1 and row 5 / 4 =
        // 1, at 1410, 1665.
        EXPECT_EQ(foto->Foto1(k).left(), 1410 * ((k - 1) % 4)) << k;
        EXPECT_EQ(foto->Foto1(k).top(), 1665 * ((k - 1) / 4)) << k;
        EXPECT_EQ(foto->Label1(k).top(), foto->Foto1(k).top() + 1410) << k;
        EXPECT_EQ(foto->Label1(k).left(), foto->Foto1(k).left()) << k;
    }
    EXPECT_EQ(foto->Picture1.height(), 4995);

    fill(20); // five rows of four run below the viewport: the bar, and three a row
    resize(9120, 6000 + 15);
    resize(9120, 6000);
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    // Five rows need 8325, more than 5300, so the bar takes 240 from 5840. The 5600 left is just
    // short of four columns, 5640.
    EXPECT_EQ(foto->Frame1.width(), 5600);
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(foto->Foto1(k).left(), 1410 * ((k - 1) % 3)) << k;

    // Grown tall enough to hold every row, the bar goes and the viewport widens again.
    resize(9120, 7 * 1665 + 700 + 60 + 15);
    // The viewport is now 11730 high, enough even for the seven rows that twenty thumbnails make
    // at three a row (11655). The fourth thumbnail is back in the first row.
    EXPECT_EQ(foto->VScroll1.visible(), platform::False);
    EXPECT_EQ(foto->Foto1(4).left(), 1410 * 3);
}

// At 1500 the splitter position is held at 500: the tree is 500 - 40 = 460 wide, the viewport
// starts at 540 and is 1500 - 460 - 280 = 760 wide. That is less than one cell, yet a row still
// holds one thumbnail.
TEST_F(LayoutTest, TheNarrowestWindowAndSmallerOnesSetBack) {
    resize(1500, 1500);
    EXPECT_EQ(foto->TreeView1.width(), 460);
    EXPECT_EQ(foto->Frame1.left(), 540);
    EXPECT_EQ(foto->Frame1.width(), 760);
    fill(3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(foto->Foto1(k).left(), 0) << "one thumbnail a row";

    // Set without the helper, since the window may need more than one round of events to go back
    // to 1500. QTRY_COMPARE runs the event loop until the value matches or its time is up.
    foto->setWidth(1200);
    foto->setHeight(900);
    QTRY_COMPARE(foto->width(), 1500.0f);
    QTRY_COMPARE(foto->height(), 1500.0f);
}

// The window is 9000 high so that eight thumbnails fit even in three rows (4995 of 8300): no bar
// appears to take its 240 from the width under test.
TEST_F(LayoutTest, AViewportOfExactlyNColumnsHoldsNAndOneTwipLessHoldsOneFewer) {
    resize(9120, 9000);
    fill(8);
    // The viewport is W - (p - 40) - 280 wide.
    vistolo::Disponi(9120 - 240 - 4 * 1410);
    // Disponi gets 3240, so the width is 9120 - 3200 - 280 = 5640, four columns exactly. One twip
    // more for the splitter leaves 5639, and the fourth thumbnail drops to the second row.
    EXPECT_EQ(foto->Frame1.width(), 4 * 1410);
    EXPECT_EQ(foto->Foto1(4).top(), 0);
    EXPECT_EQ(foto->Foto1(5).top(), 1665);
    vistolo::Disponi(9120 - 240 - 4 * 1410 + 1);
    EXPECT_EQ(foto->Foto1(4).top(), 1665);
    EXPECT_EQ(foto->Foto1(4).left(), 0);
}

// A drag moves a ghost bar, and the layout follows at the release. The ghost stays between 500 and
// the window's width less 500, which bounds the tree and the viewport.
TEST_F(LayoutTest, DraggingTheSplitterWithEitherButton) {
    resize(9120, 6000);
    QWidget* splitter = foto->Barra_Mobile_Vert.widget();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mousePress(splitter, button, {}, QPoint(2, 10));
        EXPECT_EQ(foto->Barra_Fissa_Vert.visible(), platform::True);
        EXPECT_EQ(foto->Barra_Fissa_Vert.width(), 37);
        EXPECT_EQ(foto->Barra_Fissa_Vert.height(), foto->Barra_Mobile_Vert.height() - 20);
        EXPECT_EQ(foto->Barra_Fissa_Vert.top(), foto->Barra_Mobile_Vert.top());
        EXPECT_EQ(foto->Trascinamento, platform::True);

        // Far right: the ghost stops at W - 500 and only moves sideways.
        QMouseEvent move(QEvent::MouseMove, QPointF(2000, 300), QPointF(), button, button, {});
        // The event's place is in pixels of the splitter, 15 twips each, so 2000 lies far beyond
        // the window's right edge. The y of 300 differs from the press to show that the ghost
        // keeps its top.
        QCoreApplication::sendEvent(splitter, &move);
        EXPECT_EQ(foto->Barra_Fissa_Vert.left(), 9120 - 500);
        EXPECT_EQ(foto->Barra_Fissa_Vert.top(), foto->Barra_Mobile_Vert.top());
        EXPECT_EQ(platform::mousePointer(), platform::pointer::SizeWE);

        QTest::mouseRelease(splitter, button, {}, QPoint(2000, 300));
        EXPECT_EQ(foto->Barra_Fissa_Vert.visible(), platform::False);
        EXPECT_EQ(foto->Trascinamento, platform::False);
        // The release lays the window out from the ghost's place, 8620: the splitter goes to 8620
        // - 40 = 8580, and the viewport keeps 9120 - 8580 - 280 = 260.
        EXPECT_EQ(foto->Barra_Mobile_Vert.left(), 9120 - 500 - 40);
        EXPECT_EQ(foto->Frame1.width(), 260);
        splitter = foto->Barra_Mobile_Vert.widget();
    }
    // Far left: the ghost stops at 500.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 10));
    QMouseEvent left(QEvent::MouseMove, QPointF(-5000, 10), QPointF(), Qt::LeftButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(splitter, &left);
    EXPECT_EQ(foto->Barra_Fissa_Vert.left(), 500);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(-5000, 10));
    EXPECT_EQ(foto->TreeView1.width(), 460);
}

TEST_F(LayoutTest, MovingOverTheSplitterWithoutAButtonMovesNothing) {
    resize(9120, 6000);
    // The pointer belongs to the whole program and a drag sets it too. Resetting it first makes
    // the SizeWE below the result of this move.
    platform::setMousePointer(platform::pointer::Default);
    const float left = foto->Barra_Fissa_Vert.left();
    QTest::mouseMove(foto->Barra_Mobile_Vert.widget(), QPoint(3, 30));
    EXPECT_EQ(platform::mousePointer(), platform::pointer::SizeWE);
    EXPECT_EQ(foto->Barra_Fissa_Vert.left(), left);
    EXPECT_EQ(foto->Barra_Fissa_Vert.visible(), platform::False);
}

// One unit of the bar moves the sheet by 50 twips, so a value of 10 puts its top at -500. Both
// ways to a layout, a resize and a direct call of Disponi, must bring it back to 0.
TEST_F(LayoutTest, TheSheetIsBackAtItsTopAfterEveryLayout) {
    resize(9120, 6000);
    fill(30);
    ASSERT_EQ(foto->VScroll1.visible(), platform::True);
    foto->VScroll1.setValue(10);
    EXPECT_EQ(foto->Picture1.top(), -500);
    resize(9120 + 150, 6000);
    EXPECT_EQ(foto->VScroll1.value(), 0);
    EXPECT_EQ(foto->Picture1.top(), 0);
    foto->VScroll1.setValue(10);
    vistolo::Disponi(4000);
    EXPECT_EQ(foto->Picture1.top(), 0);
}

// The keyboard stays in the sheet, on the thumbnail it framed, through whatever lays the sheet
// out again or fills it with the same folder: the next key goes on from there.
TEST_F(LayoutTest, TheKeyboardStaysOnItsThumbnailThroughALayoutOrARefill) {
    resize(9120, 6000);
    fill(30);
    // The key goes to whichever widget has the focus, as a real one would. If a change lost the
    // focus, the key would not reach the sheet and the thumbnail would not advance.
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    const auto dragSplitter = [this] {
        QWidget* splitter = foto->Barra_Mobile_Vert.widget();
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(-60, 10), QPointF(), Qt::LeftButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(splitter, &move);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(-60, 10));
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a wider window", [this] { resize(9120 + 1500, 6000); }},
        {"a narrower window, the bar shown", [this] { resize(6000, 6000); }},
        {"a lower window", [this] { resize(9120, 4000); }},
        {"a drag of the splitter", dragSplitter},
        {"a re-flow", [] { vistolo::Disponi(4000); }},
        {"a refill of the folder", [] { vistolo::MostraCartella(QStringLiteral("C:\\f30")); }},
        {"a refill while the tree has the keyboard, then Tab",
         [&] {
             // This refill happens with the focus outside the sheet, so Tab has to bring it back
             // onto thumbnail 5, not onto the first one.
             foto->TreeView1.setFocus();
             vistolo::MostraCartella(QStringLiteral("C:\\f30"));
             key(Qt::Key_Tab);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Undoes the window size left by the previous change, so the order of the table does not
        // decide the size a change starts from.
        resize(9120, 6000);
        foto->Frame1.setFocus();
        vistolo::focusThumbnail(5);
        ASSERT_EQ(vistolo::focusedThumbnail(), 5);
        change();
        EXPECT_TRUE(foto->Frame1.hasFocus()) << "the keyboard is still in the sheet";
        EXPECT_EQ(vistolo::focusedThumbnail(), 5);
        key(Qt::Key_Right);
        EXPECT_EQ(vistolo::focusedThumbnail(), 6) << "the keys go on from it";
    }
    // With the keyboard in the tree, a layout that brings a scrolled sheet back to its top leaves
    // it there.
    for (const auto& [name, change] : {changes[0], changes[3]}) {
        // The changes are taken by their index in the table, 0 the wider window and 3 the drag. A
        // row inserted before them would change what is tested here.
        SCOPED_TRACE(std::string("the tree, ") + name);
        resize(9120, 6000);
        ASSERT_EQ(foto->VScroll1.visible(), platform::True);
        foto->VScroll1.setValue(10);
        foto->TreeView1.setFocus();
        change();
        // Proves that a layout did take place; otherwise the focus check below would pass without
        // testing anything.
        ASSERT_EQ(foto->VScroll1.value(), 0);
        EXPECT_TRUE(foto->TreeView1.hasFocus()) << "the keyboard is still in the tree";
    }
    // A click on the bar, below its thumb, takes the keyboard to the sheet.
    QWidget* bar = foto->VScroll1.widget();
    // The loop above left the bar at 0 and the focus in the tree, so both the new value and the
    // new focus come from this click.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 30));
    EXPECT_GT(foto->VScroll1.value(), 0);
    EXPECT_TRUE(foto->Frame1.hasFocus()) << "the click on the bar gave the keyboard to the sheet";
}

} // namespace
