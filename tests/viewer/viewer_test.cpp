// The viewer as the user meets it: opened from a thumbnail, stepped by clicks, closed by Esc, a
// Shift and left click or its close button, on real windows and real picture files.
#include "viewer_fixture.h"

#include "platform/controls/runtime.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>

namespace {

using namespace viewer_tests;
using vistolo::FotoCorrente;
using vistolo::ZOOM;

using ViewerTest = ViewerFixture;

// The left and top expectations use the window's actual size, not 99% of the screen, so that
// centring is checked apart from the size. Comparing the picture pointers shows that the viewer
// shares the thumbnail's object; an equal copy would fail.
TEST_F(ViewerTest, AThumbnailClickOpensTheViewerOnItsPictureAt99PercentOfTheScreenCentred) {
    showFolder(QStringLiteral("Foto"), 3);
    open(2);
    vistolo::Zoom& z = ZOOM();
    EXPECT_EQ(FotoCorrente, 2);
    EXPECT_EQ(z.caption(), QStringLiteral("Immagine n°   2   C:\\Foto\\p2.bmp"));
    EXPECT_EQ(z.Image1.picture(), foto->Foto1(2).picture()) << "the thumbnail's own object";
    const float sw = platform::screenWidth(*foto);
    const float sh = platform::screenHeight(*foto);
    EXPECT_NEAR(z.width(), sw * 0.99f, 15);
    EXPECT_NEAR(z.height(), sh * 0.99f, 15);
    EXPECT_NEAR(z.left(), (sw - z.width()) / 2, 15);
    EXPECT_NEAR(z.top(), (sh - z.height()) / 2, 15);
    EXPECT_TRUE(z.widget()->isVisible());
    EXPECT_EQ(z.widget()->parentWidget(), nullptr) << "no owner";
    EXPECT_FALSE(z.widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(z.widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(z.widget()->minimumSize(), z.widget()->maximumSize()) << "not resizable";
    EXPECT_EQ(z.keyPreview(), platform::True);
    EXPECT_FALSE(z.icon().isNull());
    // Copies of a QIcon keep its cache key, so equal keys mean the same icon and not merely one
    // that looks alike.
    EXPECT_EQ(z.icon().cacheKey(), foto->icon().cacheKey()) << "the main window's icon";
}

// Only the global path changes after the sheet is filled from C:\Foto. The expected title
// therefore joins the new folder with p1.bmp, a name that still comes from the sheet.
TEST_F(ViewerTest, TheTitleNamesTheFolderAsItIsAtTheMomentOfDisplay) {
    showFolder(QStringLiteral("Foto"), 2);
    vistolo::PercorsoCorrente = QStringLiteral("C:\\Altrove");
    open(1);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   1   C:\\Altrove\\p1.bmp"));
}

// One click: the index set before it, the button and modifiers, the index expected after it, and
// whether the viewer is then closed.
struct StepCase {
    std::int32_t from;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    std::int32_t to;
    bool closes;
    const char* what;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }
};

class ViewerStep : public ViewerFixture, public ::testing::WithParamInterface<StepCase> {};

// Five pictures; the viewer is opened on the first and then set on the case's picture as a
// slideshow would, so that the click alone decides.
TEST_P(ViewerStep, AClickStepsWithoutWrappingAndOnlyShiftWithTheLeftButtonCloses) {
    const StepCase& c = GetParam();
    showFolder(QStringLiteral("Cinque"), 5);
    open(1);
    FotoCorrente = c.from;
    // The cases that stay where they are, such as the left button at 5, need their picture
    // displayed beforehand; otherwise the title would still be that of picture 1.
    ZOOM().Visualizza();
    clickViewer(c.button, c.modifiers);
    EXPECT_EQ(FotoCorrente, c.to);
    EXPECT_EQ(ZOOM().isLoaded(), !c.closes);
    EXPECT_EQ(ZOOM().widget()->isVisible(), !c.closes);
    // The title is compared even after a close: Shift and left from 3 steps to 4 first, so the
    // hidden window bears the title of p4.bmp. Index 0 has no file, and its title ends with the
    // folder's backslash.
    EXPECT_EQ(ZOOM().caption(),
              c.to == 0 ? QStringLiteral("Immagine n°   0   C:\\Cinque\\")
                        : QStringLiteral("Immagine n°   %1   C:\\Cinque\\p%1.bmp").arg(c.to));
    // A closed viewer has given up its picture, so only an open one is compared. At index 0 it is
    // open but shows none.
    if (!c.closes) {
        EXPECT_EQ(ZOOM().Image1.picture(), c.to == 0 ? nullptr : foto->Foto1(c.to).picture());
    }
}

// The range is 0 to 5, with 0 a real stop before the first picture. Shift closes only as the sole
// modifier and with the left button: from 3, adding Ctrl still steps to 4 but leaves the viewer
// open, and the right button steps back to 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewerStep,
    ::testing::Values(
        StepCase{5, Qt::LeftButton, Qt::NoModifier, 5, false, "left at N stays at N"},
        StepCase{1, Qt::RightButton, Qt::NoModifier, 0, false, "right from 1 goes to 0"},
        StepCase{0, Qt::RightButton, Qt::NoModifier, 0, false, "right at 0 stays at 0"},
        StepCase{0, Qt::LeftButton, Qt::NoModifier, 1, false, "left from 0 goes to 1"},
        StepCase{3, Qt::LeftButton, Qt::ShiftModifier, 4, true, "shift and left steps and closes"},
        StepCase{3, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, 4, false,
                 "ctrl, shift and left steps only"},
        StepCase{3, Qt::RightButton, Qt::ShiftModifier, 2, false, "shift and right steps back"},
        StepCase{3, Qt::MiddleButton, Qt::NoModifier, 3, false, "the middle button does nothing"},
        StepCase{3, Qt::LeftButton, Qt::AltModifier, 4, false, "alt and left steps only"}));

TEST_F(ViewerTest, AClickOnTheBareWindowStepsAsOneOnThePicture) {
    showFolder(QStringLiteral("Foto"), 3);
    open(1);
    // The point clicked must lie outside the picture, or this test would merely repeat the clicks
    // on the picture.
    ASSERT_FALSE(ZOOM().Image1.pixelRect().contains(QPoint(2, 2)));
    clickViewer(Qt::LeftButton, Qt::NoModifier, false);
    EXPECT_EQ(FotoCorrente, 2);
    clickViewer(Qt::RightButton, Qt::NoModifier, false);
    EXPECT_EQ(FotoCorrente, 1);
}

TEST_F(ViewerTest, OnlyTheReleaseOfEscCloses) {
    showFolder(QStringLiteral("Foto"), 3);
    open(2);
    // The pointer is taken while the viewer is open and read again after the close, so the widget
    // has to outlive the unloading and only be hidden.
    QWidget* w = ZOOM().widget();
    // Each keyClick is a press and a release, so these keys also show that a release of some other
    // key does not close.
    for (const Qt::Key k : {Qt::Key_A, Qt::Key_Return, Qt::Key_Space, Qt::Key_Right})
        QTest::keyClick(w, k);
    EXPECT_TRUE(ZOOM().isLoaded()) << "other keys do nothing";
    EXPECT_EQ(FotoCorrente, 2);
    QTest::keyPress(w, Qt::Key_Escape);
    EXPECT_TRUE(ZOOM().isLoaded()) << "a press alone does nothing";
    QTest::keyRelease(w, Qt::Key_Escape);
    EXPECT_FALSE(ZOOM().isLoaded());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(foto->widget()->isVisible()) << "the program goes on";
}

// The current index and the displayed picture part here: the thumbnail click sets the index to 3
// while picture 1 stays on screen. The next left click counts from the index, so it shows 4 and
// not 2.
TEST_F(ViewerTest, AThumbnailClickWithTheViewerOpenOnlyRaisesItAndTheNextClickFollowsTheThumbnail) {
    showFolder(QStringLiteral("Foto"), 5);
    open(1);
    const QRect place = ZOOM().widget()->frameGeometry();
    clickThumbnail(3);
    EXPECT_EQ(FotoCorrente, 3);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   1   C:\\Foto\\p1.bmp"))
        << "nothing displayed anew";
    EXPECT_EQ(ZOOM().Image1.picture(), foto->Foto1(1).picture());
    EXPECT_EQ(ZOOM().widget()->frameGeometry(), place);
    clickViewer(Qt::LeftButton);
    EXPECT_EQ(FotoCorrente, 4);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   4   C:\\Foto\\p4.bmp"));
}

TEST_F(ViewerTest, ARightClickOnAThumbnailSetsTheCurrentPictureEvenWhenTheMenuIsDismissed) {
    showFolder(QStringLiteral("Foto"), 4);
    QStringList seen;
    // The timer is armed before the click because the expectations follow the click at once: the
    // menu has to be read and closed while the click is still being handled. If no menu is open,
    // the list stays empty and the comparison below fails.
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                seen << a->text();
            menu->close();
        }
    });
    clickThumbnail(3, Qt::RightButton);
    EXPECT_EQ(FotoCorrente, 3);
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("Ripetizione"), QStringLiteral("Tempo di ripetizione")}))
        << "the popup menu opened";
    EXPECT_FALSE(ZOOM().isLoaded()) << "the right button opens no viewer";
}

TEST_F(ViewerTest, TheMiddleButtonOnAThumbnailDoesNothing) {
    showFolder(QStringLiteral("Foto"), 2);
    // Starting from 1 while clicking thumbnail 2 makes an unwanted change of the index visible.
    FotoCorrente = 1;
    clickThumbnail(2, Qt::MiddleButton);
    EXPECT_EQ(FotoCorrente, 1);
    EXPECT_FALSE(ZOOM().isLoaded());
}

// The order matters: the value indexes the array of names in CloseCase's PrintTo.
enum class Closing { Esc, ShiftClick, CloseButton };

struct CloseCase {
    Closing how;
    platform::Flag running;
    friend void PrintTo(const CloseCase& c, std::ostream* os) {
        const char* names[] = {"Esc", "shift and left click", "close button"};
        *os << names[int(c.how)] << (c.running ? " during a slideshow" : " without a slideshow");
    }
};

class ViewerClose : public ViewerFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ViewerClose, ClosingAsksARunningSlideshowToStopAndLeavesTheFlagsAloneOtherwise) {
    showFolder(QStringLiteral("Foto"), 3);
    open(1);
    // The flags are set by hand and no slideshow runs, so nothing else consumes the request to
    // stop. Interrompi starts False, so a True afterwards comes from the close. With InRipetizione
    // True the pair ends as False and True; with it False both stay False.
    vistolo::InRipetizione = GetParam().running;
    vistolo::Interrompi = platform::False;
    switch (GetParam().how) {
    case Closing::Esc:
        QTest::keyClick(ZOOM().widget(), Qt::Key_Escape);
        break;
    case Closing::ShiftClick:
        clickViewer(Qt::LeftButton, Qt::ShiftModifier);
        break;
    case Closing::CloseButton:
        // QWidget::close sends the same close event as the window's own button.
        ZOOM().widget()->close();
        break;
    }
    EXPECT_FALSE(ZOOM().isLoaded());
    EXPECT_EQ(vistolo::InRipetizione, platform::False);
    EXPECT_EQ(vistolo::Interrompi, GetParam().running ? platform::True : platform::False);
    EXPECT_EQ(ZOOM().Image1.picture(), nullptr) << "a closed viewer holds no picture";
}

INSTANTIATE_TEST_SUITE_P(Table, ViewerClose,
                         ::testing::Values(CloseCase{Closing::Esc, platform::True},
                                           CloseCase{Closing::Esc, platform::False},
                                           CloseCase{Closing::ShiftClick, platform::True},
                                           CloseCase{Closing::ShiftClick, platform::False},
                                           CloseCase{Closing::CloseButton, platform::True},
                                           CloseCase{Closing::CloseButton, platform::False}));

TEST_F(ViewerTest, ReopenedTheViewerIsLoadedAfresh) {
    showFolder(QStringLiteral("Foto"), 3);
    open(1);
    // The window is moved so that a position kept from the first opening would show. On a screen
    // 12000 wide the window is about 11880, its centred left about 60, and a leftover 0 would miss
    // that by more than the tolerance of 15.
    ZOOM().setLeft(0);
    QTest::keyClick(ZOOM().widget(), Qt::Key_Escape);
    open(3);
    EXPECT_NEAR(ZOOM().left(), (platform::screenWidth(*foto) - ZOOM().width()) / 2, 15);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   3   C:\\Foto\\p3.bmp"));
}

// Index 7 is past the three thumbnails, unlike 0, which displays an empty picture and a title
// without a file. Title and picture must both stay those of 2, so that they still agree.
TEST_F(ViewerTest, AnIndexNamingNoThumbnailKeepsThePictureAndTitle) {
    showFolder(QStringLiteral("Foto"), 3);
    open(2);
    FotoCorrente = 7; // a folder with fewer pictures was shown meanwhile
    ZOOM().Visualizza();
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   2   C:\\Foto\\p2.bmp"));
    EXPECT_EQ(ZOOM().Image1.picture(), foto->Foto1(2).picture());
}

} // namespace
