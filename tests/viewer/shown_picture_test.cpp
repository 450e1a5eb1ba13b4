// What the viewer draws: the picture at its natural size centred in the client area, its centre
// when it is bigger than the window, nothing for a thumbnail that did not load, and never the
// picture shown before under a new title.
#include "viewer_fixture.h"

#include "metafile/record_builder.h"

namespace {

using namespace viewer_tests;
using vistolo::FotoCorrente;
using vistolo::ZOOM;

using ShownPicture = ViewerFixture;

// The bounding box of the pixels of a colour in an image.
QRect boxOf(const QImage& image, QColor c) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixel(x, y), c))
                box |= QRect(x, y, 1, 1);
    return box;
}

class BigPicture : public ViewerFixture, public ::testing::WithParamInterface<const char*> {};

// 3000 x 2400 blue with a red square of 100 in its middle: bigger than the window (the offscreen
// screen is at most 800 high), so only the middle shows.
TEST_P(BigPicture, APictureBiggerThanTheWindowShowsItsCentreAtNaturalSize) {
    const QByteArray format(GetParam());
    const QImage picture = marked(QSize(3000, 2400), Qt::blue, Qt::red, 100);
    drive.write(QStringLiteral("Grande/g.") +
                    QString::fromLatin1(format == "jpeg" ? "jpg" : format),
                fileOf(picture, format.constData()));
    fill(QStringLiteral("Grande"));
    open(1);
    vistolo::Zoom& z = ZOOM();
    EXPECT_EQ(z.Image1.width(), 3000 * 15) << "natural size, never scaled";
    EXPECT_LT(z.Image1.left(), 0);
    EXPECT_LT(z.Image1.top(), 0);
    const QImage seen = shown();
    const QRect client = z.widget()->rect();
    ASSERT_LT(client.width(), 3000);
    // The red square, 100 x 100 at natural size, in the middle of the client area.
    const QRect red = boxOf(seen, Qt::red);
    EXPECT_NEAR(red.width(), 100, 3);
    EXPECT_NEAR(red.height(), 100, 3);
    EXPECT_NEAR(red.center().x(), client.center().x(), 2);
    EXPECT_NEAR(red.center().y(), client.center().y(), 2);
    EXPECT_TRUE(near(seen.pixel(3, 3), Qt::blue)) << "the picture fills the window";
    EXPECT_TRUE(near(seen.pixel(client.width() - 3, client.height() - 3), Qt::blue));
}

INSTANTIATE_TEST_SUITE_P(Formats, BigPicture, ::testing::Values("jpeg", "bmp"));

TEST_F(ShownPicture, AMetafileFrameOfSeveralMetresShowsItsCentreDrawn) {
    // 20000 x 20000 pixels at 96 dpi, 5.3 m a side, far beyond what can be drawn whole: red
    // with a blue square of 100 in its middle.
    metafile_test::EmfBuilder emf;
    emf.createBrush(1, 0, qRgb(255, 0, 0)).selectObject(1).rectangle(0, 0, 20000, 20000);
    emf.createBrush(2, 0, qRgb(0, 0, 255)).selectObject(2).rectangle(9950, 9950, 10050, 10050);
    drive.write(QStringLiteral("Telo/t.emf"), emf.build(QRect(0, 0, 20000, 20000)));
    fill(QStringLiteral("Telo"));
    ASSERT_NE(foto->Foto1(1).picture(), nullptr);
    open(1);
    EXPECT_NEAR(ZOOM().Image1.width(), 20000 * 15, 30);
    const QImage seen = shown();
    const QRect client = ZOOM().widget()->rect();
    const QRect blue = boxOf(seen, Qt::blue);
    EXPECT_NEAR(blue.width(), 100, 3);
    EXPECT_NEAR(blue.center().x(), client.center().x(), 2);
    EXPECT_NEAR(blue.center().y(), client.center().y(), 2);
    EXPECT_TRUE(near(seen.pixel(3, 3), Qt::red)) << "drawn to the window's edges";
}

TEST_F(ShownPicture, ASmallPictureSitsInTheMiddleOfTheClientArea) {
    showFolder(QStringLiteral("Piccole"), 2, QSize(60, 40));
    open(2);
    vistolo::Zoom& z = ZOOM();
    EXPECT_EQ(z.Image1.left(), (z.scaleWidth() - 900) / 2);
    EXPECT_EQ(z.Image1.top(), (z.scaleHeight() - 600) / 2);
    const QImage seen = shown();
    const QRect box = boxOf(seen, colour(2));
    EXPECT_EQ(box.size(), QSize(60, 40));
    EXPECT_NEAR(box.center().x(), z.widget()->rect().center().x(), 1);
    EXPECT_NEAR(box.center().y(), z.widget()->rect().center().y(), 1);
}

TEST_F(ShownPicture, AThumbnailWhoseFileFailedToLoadShowsNothingUnderItsName) {
    drive.write(QStringLiteral("Rotte/a.bmp"), testing_support::bmpBytes(Qt::green));
    drive.write(QStringLiteral("Rotte/b.jpg"), QByteArray("no picture at all"));
    fill(QStringLiteral("Rotte"));
    ASSERT_EQ(foto->Foto1(2).picture(), nullptr);
    open(1);
    clickViewer(Qt::LeftButton);
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   2   C:\\Rotte\\b.jpg"));
    EXPECT_EQ(ZOOM().Image1.picture(), nullptr);
    const QImage seen = ZOOM().widget()->grab().toImage();
    EXPECT_FALSE(boxOf(seen, Qt::green).isValid()) << "not the picture shown before";
}

TEST_F(ShownPicture, UntilItsPixelsAreReadyAPictureShowsItsThumbnailEnlargedNeverThePreviousOne) {
    // Four pictures too big for their thumbnails; the viewer opens on the first, which decodes
    // the second and third ahead, then shows the fourth at once, as a slideshow does.
    showJpegs(QStringLiteral("Quattro"), 4, QSize(1600, 1200));
    open(1);
    (void)shown();
    FotoCorrente = 4;
    ZOOM().Visualizza();
    EXPECT_EQ(ZOOM().caption(), QStringLiteral("Immagine n°   4   C:\\Quattro\\p4.jpg"));
    // Drawn at once, before any event: the decode cannot have been taken in yet.
    const QImage now = ZOOM().widget()->grab().toImage();
    const QPoint middle = ZOOM().widget()->rect().center();
    EXPECT_TRUE(near(now.pixel(middle), colour(4)))
        << "the fourth picture's colour, not the first's";
    EXPECT_FALSE(boxOf(now, colour(1)).isValid());
    const QImage later = shown();
    EXPECT_TRUE(near(later.pixel(middle), colour(4)));
}

} // namespace

namespace {

using namespace viewer_tests;
using vistolo::ZOOM;

class DecodedAhead : public ViewerFixture {
protected:
    // Eight JPEGs too big for their thumbnails, each of its own colour.
    void SetUp() override {
        ViewerFixture::SetUp();
        showJpegs(QStringLiteral("Otto"), 8, QSize(1200, 900));
    }
    // Lets every decode under way finish and hand its result over.
    static void settle() {
        platform::waitForNaturalViews();
        QCoreApplication::processEvents();
    }
    // Opens on the first picture and steps twice forward in quick succession, a fast pace,
    // everything asked then decoded.
    void fastToThe3rd() {
        open(1);
        (void)shown();
        settle();
        clickViewer(Qt::LeftButton);
        clickViewer(Qt::LeftButton);
        settle();
        ASSERT_EQ(vistolo::FotoCorrente, 3);
    }
    // Draws the viewer at once, as the next paint would, without letting any event run.
    static bool readyAtOnce() {
        ZOOM().widget()->grab();
        return ZOOM().Image1.naturalPartReady();
    }
};

TEST_F(DecodedAhead, TheNextPictureInEitherDirectionIsReadyAtTheClick) {
    open(3);
    (void)shown();
    settle();
    clickViewer(Qt::LeftButton);
    EXPECT_TRUE(readyAtOnce()) << "the next one forward";
    settle();
    clickViewer(Qt::RightButton);
    EXPECT_TRUE(readyAtOnce()) << "the one behind, after a change of direction";
    settle();
    clickViewer(Qt::RightButton);
    EXPECT_TRUE(readyAtOnce()) << "the next one back";
    EXPECT_EQ(vistolo::FotoCorrente, 2);
}

TEST_F(DecodedAhead, TheViewerHoldsTheShownPartAndThoseAheadWhateverItHasShown) {
    open(1);
    for (int s = 0; s < 7; ++s) {
        (void)shown();
        settle();
        // The shown part and at most four ahead (a fast pace one way).
        EXPECT_LE(ZOOM().Image1.naturalPartsHeld(), 5) << "after step " << s;
        clickViewer(s < 5 ? Qt::LeftButton : Qt::RightButton);
    }
    EXPECT_GE(ZOOM().Image1.naturalPartsHeld(), 1);
    QTest::keyClick(ZOOM().widget(), Qt::Key_Escape);
    EXPECT_EQ(ZOOM().Image1.naturalPartsHeld(), 0) << "a closed viewer holds nothing";
}

TEST_F(DecodedAhead, AtAFastPaceOneWayTheNextFourThatWayAreDecodedAndNoneBehind) {
    fastToThe3rd();
    EXPECT_EQ(ZOOM().Image1.naturalPartsHeld(), 5) << "the shown part and 4, 5, 6 and 7";
    // Turned back: the one behind was not decoded ahead of a fast pace forward.
    clickViewer(Qt::RightButton);
    EXPECT_FALSE(readyAtOnce()) << "picture 2";
}

TEST_F(DecodedAhead, AFastPaceShowsTheNextFourAtOnceAndAtTheEndTheWayBackIsDecoded) {
    fastToThe3rd();
    for (int k = 4; k <= 7; ++k) {
        clickViewer(Qt::LeftButton);
        EXPECT_TRUE(readyAtOnce()) << "picture " << k;
    }
    settle();
    // At 7 of 8 only one lies ahead: the places left went to those behind.
    clickViewer(Qt::RightButton);
    EXPECT_TRUE(readyAtOnce()) << "picture 6";
}

} // namespace

namespace {

using namespace viewer_tests;
using vistolo::ZOOM;

struct PaceRow {
    const char* name;
    bool fast;
    vistolo::LookAheadPace pace;
    int held; ///< the parts held once every decode asked has ended, the shown one included
};

// Twelve JPEGs too big for their thumbnails; the viewer opens on the first and steps forward,
// once (a calm pace, at the second) or twice in quick succession (a fast one, at the third), its
// decode time and interval set.
class PacedAhead : public ViewerFixture, public ::testing::WithParamInterface<PaceRow> {};

TEST_P(PacedAhead, TheLongerTheDecodesAgainstThePaceTheMorePicturesAreDecodedAhead) {
    const PaceRow& r = GetParam();
    showJpegs(QStringLiteral("Dodici"), 12, QSize(1200, 900));
    open(1);
    (void)shown();
    platform::waitForNaturalViews();
    QCoreApplication::processEvents();
    ZOOM().fixedPace = r.pace;
    clickViewer(Qt::LeftButton);
    if (r.fast)
        clickViewer(Qt::LeftButton);
    platform::waitForNaturalViews();
    QCoreApplication::processEvents();
    ASSERT_EQ(vistolo::FotoCorrente, r.fast ? 3 : 2);
    EXPECT_EQ(ZOOM().Image1.naturalPartsHeld(), r.held);
}

INSTANTIATE_TEST_SUITE_P(Table, PacedAhead,
                         ::testing::Values(
                             // The picture behind, the next one and one more: three forward.
                             PaceRow{"CalmShortDecodes", false, {10, 500}, 5},
                             // Ready for a burst at ten a second: five forward, and the one behind.
                             PaceRow{"CalmLongDecodes", false, {350, 500}, 7},
                             PaceRow{"FastShortDecodes", true, {10, 100}, 5},
                             PaceRow{"FastLongDecodes", true, {350, 100}, 6},
                             // Eight forward at most.
                             PaceRow{"FastVeryLongDecodes", true, {5000, 100}, 9}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
