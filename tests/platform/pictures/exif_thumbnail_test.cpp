/*
 * Checks when the loader shows a JPEG's embedded thumbnail in place of the photo itself. Each
 * table row builds a red 800 x 600 photo with a blue thumbnail, writes it to a temporary folder
 * and loads it for a 94 x 94 box. The centre colour then tells the source, while the natural size
 * and full-size image must stay the photo's either way.
 */
#include "data/exif_writer.h"
#include "fixtures.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

namespace {

QImage solid(QSize size, QColor c) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

struct ThumbnailCase {
    const char* what;
    QSize thumbnail;
    int orientation;
    bool used;
    friend void PrintTo(const ThumbnailCase& c, std::ostream* os) { *os << c.what; }
};

class ExifThumbnail : public ::testing::TestWithParam<ThumbnailCase> {};

// The photo is red and its embedded thumbnail blue: the display image's colour tells which of
// them was decoded.
TEST_P(ExifThumbnail, StandsForThePhotoOnlyWhenBigEnoughAndOfItsProportions) {
    const ThumbnailCase& c = GetParam();
    const QByteArray photo = picture_fixtures::qtWritten(solid(QSize(800, 600), Qt::red), "jpeg");
    const QByteArray thumbnail = picture_fixtures::qtWritten(solid(c.thumbnail, Qt::blue), "jpeg");
    testing_support::TempFolder dir;
    const QString file =
        dir.write(QStringLiteral("p.jpg"), imagefiles::withExif(photo, c.orientation, thumbnail));

    const platform::PictureRef picture =
        platform::loadPictureFromHost(file.toUtf8(), 0, 0, QSize(94, 94));
    ASSERT_NE(picture, nullptr);
    // EXIF orientations 5 to 8 swap width and height, so 6 turns the 800 x 600 photo into 600 x
    // 800.
    const bool portrait = c.orientation >= 5;
    const QSize natural = portrait ? QSize(600, 800) : QSize(800, 600);
    EXPECT_EQ(picture->naturalPixels(), natural);
    const QSize display = platform::fitWithin(natural, QSize(94, 94));
    const QImage shown = picture->imageAt(display);
    ASSERT_EQ(shown.size(), display);
    // JPEG does not keep colours exactly, so the checks ask for a channel above 200, not for 255.
    const QColor centre = shown.pixelColor(display.width() / 2, display.height() / 2);
    if (c.used)
        EXPECT_GT(centre.blue(), 200) << "the thumbnail";
    else
        EXPECT_GT(centre.red(), 200) << "the photo itself";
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
