#include "data/exif_writer.h"
#include "fixtures.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

namespace {

struct ThumbnailCase {
    const char* what;
    QSize thumbnail;
    int orientation;
    bool used;
    friend void PrintTo(const ThumbnailCase& c, std::ostream* os) { *os << c.what; }
};

class ExifThumbnail : public ::testing::TestWithParam<ThumbnailCase> {};

// The photo is red and its embedded thumbnail blue (an edited photo whose tool kept the old
// thumbnail): the display image's colour tells which of them was decoded.
TEST_P(ExifThumbnail, StandsForThePhotoOnlyWhenBigEnoughAndOfItsProportions) {
    const ThumbnailCase& c = GetParam();
    const QByteArray photo =
        picture_fixtures::qtWritten(picture_fixtures::solidImage(QSize(800, 600), Qt::red), "jpeg");
    const QByteArray thumbnail =
        picture_fixtures::qtWritten(picture_fixtures::solidImage(c.thumbnail, Qt::blue), "jpeg");
    testing_support::TempFolder dir;
    const QString file =
        dir.write(QStringLiteral("p.jpg"), imagefiles::withExif(photo, c.orientation, thumbnail));

    const platform::PictureRef picture =
        platform::loadPictureFromHost(file.toUtf8(), 0, 0, QSize(94, 94));
    ASSERT_NE(picture, nullptr);
    const bool portrait = c.orientation >= 5;
    const QSize natural = portrait ? QSize(600, 800) : QSize(800, 600);
    EXPECT_EQ(picture->naturalPixels(), natural);
    const QColor centre = picture_fixtures::displayCentre(*picture, QSize(94, 94));
    ASSERT_TRUE(centre.isValid()) << "the display image has the display size";
    EXPECT_EQ(picture->displayStandsIn(), c.used);
    if (c.used)
        EXPECT_GT(centre.blue(), 200) << "the thumbnail";
    else
        EXPECT_GT(centre.red(), 200) << "the photo itself";
    // The stand-in gives way to the photo's own decode, at the same size.
    EXPECT_TRUE(picture->restoreDisplay());
    EXPECT_FALSE(picture->displayStandsIn());
    const QColor own = picture_fixtures::displayCentre(*picture, QSize(94, 94));
    ASSERT_TRUE(own.isValid());
    EXPECT_GT(own.red(), 200) << "the photo itself";
    EXPECT_LT(own.blue(), 60) << "the photo itself";
    // The viewer still sees the photo at its own size.
    EXPECT_GT(picture->imageAt(natural).pixelColor(10, 10).red(), 200);
}

// The two refused rows differ in one respect each: 64 x 48 is 4:3 like the photo but narrower than
// the box, 160 x 90 is wide enough but 16:9.
INSTANTIATE_TEST_SUITE_P(
    Table, ExifThumbnail,
    ::testing::Values(ThumbnailCase{"a camera's 160 x 120", QSize(160, 120), 0, true},
                      ThumbnailCase{"turned with the photo", QSize(160, 120), 6, true},
                      ThumbnailCase{"too small for the thumbnail shown", QSize(64, 48), 0, false},
                      ThumbnailCase{"letter-boxed 16:9", QSize(160, 90), 0, false}));

} // namespace
