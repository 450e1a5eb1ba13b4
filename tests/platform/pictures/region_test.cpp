// A part of a picture at its natural size, as a window shows a picture bigger than itself: the
// same pixels as the whole picture's, whatever the EXIF orientation, without the whole.
#include "fixtures.h"

#include "metafile/metafile.h"
#include "metafile/record_builder.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/pictureloader.h"
#include "platform/pictures/regiondecode.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace platform;
using namespace picture_fixtures;

namespace {

// 240 x 160: four quadrants of their own colour, with a gradient across, so that a part taken
// from the wrong place, turned or mirrored, differs from the right one by far more than JPEG's
// rounding.
QImage quadrants() {
    // The clamp matters in the bottom right quadrant: its red starts at 230 and x / 8 reaches 29,
    // so 259 would otherwise wrap round to 3, as qRgb keeps eight bits of a channel. Blue needs no
    // clamp: y / 8 ends at 19, which gives 239 at the most.
    QImage image(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // One bit for the right half and one for the lower: pixel 130, 90 gives 1 + 2 = 3, the
            // yellow.
            const int q = (x < 120 ? 0 : 1) + (y < 80 ? 0 : 2);
            const QRgb base[] = {qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220),
                                 qRgb(230, 220, 40)};
            const QRgb c = base[q];
            image.setPixel(x, y,
                           qRgb(std::min(255, qRed(c) + x / 8), qGreen(c), qBlue(c) + y / 8 % 30));
        }
    return image;
}

class RegionTest : public ::testing::Test {
protected:
    // The decode cache outlives a test, so it is emptied before and after each one: a decoded
    // picture left by one test must not answer for another.
    void SetUp() override { DecodeCache::instance().clear(); }
    void TearDown() override { DecodeCache::instance().clear(); }
    // Returns the path in the file system's own encoding, the form in which loadPictureFromHost
    // takes it.
    QByteArray write(const QString& name, const QByteArray& bytes) {
        return QFile::encodeName(temp.write(name, bytes));
    }
    testing_support::TempFolder temp;
};

// The parameter is the EXIF orientation, 1 to 8.
class RegionOrientation : public RegionTest, public ::testing::WithParamInterface<int> {};

// The stored pixels are the same for every parameter and only the EXIF tag differs. The reference
// is the picture's own whole image, so the test compares the two ways of decoding with each other,
// not with quadrants().
TEST_P(RegionOrientation, APartIsThatPartOfTheWholePicture) {
    const QByteArray jpeg = withExifOrientation(qtWritten(quadrants(), "jpeg", 95), GetParam());
    const PictureRef picture =
        loadPictureFromHost(write(QStringLiteral("o%1.jpg").arg(GetParam()), jpeg));
    ASSERT_TRUE(picture);
    const QSize natural = picture->naturalPixels();
    // Orientations 5 to 8 include a quarter turn, which swaps width and height.
    EXPECT_EQ(natural, GetParam() >= 5 ? QSize(160, 240) : QSize(240, 160));
    const QImage whole = picture->imageAt(natural);
    ASSERT_EQ(whole.size(), natural);
    // Parts across the quadrants' borders, at the edges and inside, at JPEG block boundaries and
    // off them.
    for (const QRect part : {QRect(40, 40, 80, 60), QRect(0, 0, 16, 16), QRect(13, 27, 101, 77),
                             QRect(natural.width() - 50, natural.height() - 30, 50, 30)}) {
        // The part is given in the turned picture's coordinates, not in the stored ones. The last
        // part ends exactly in the bottom right corner: it starts at 190, 130 in a picture of 240
        // x 160 and at 110, 210 in one of 160 x 240.
        const QImage got = picture->regionAt(natural, part);
        ASSERT_EQ(got.size(), part.size()) << "part " << part.x() << "," << part.y();
        // Both sides are brought to one format before the comparison. The 12 levels leave room for
        // JPEG rounding, while the quadrants' colours lie more than 100 apart in some channel.
        EXPECT_LE(maxChannelDifference(got.convertToFormat(QImage::Format_RGB32),
                                       whole.copy(part).convertToFormat(QImage::Format_RGB32)),
                  12)
            << "orientation " << GetParam() << ", part at " << part.x() << "," << part.y();
    }
}

// Range leaves out its end, so this runs 1 to 8.
INSTANTIATE_TEST_SUITE_P(EveryOrientation, RegionOrientation, ::testing::Range(1, 9));

// storedRect takes a rectangle of the turned picture back to the stored image. Sides of 7 and 5
// are unequal, so swapped axes or a mirroring along the wrong side give another rectangle.
TEST(StoredRect, TurnedAndMirroredPartsComeFromWhereTheReaderPutThem) {
    // The reader's own turn of a stored image with one marked pixel tells where each goes.
    const QSize stored(7, 5);
    for (const auto t :
         {QImageIOHandler::TransformationNone, QImageIOHandler::TransformationMirror,
          QImageIOHandler::TransformationFlip, QImageIOHandler::TransformationRotate180,
          QImageIOHandler::TransformationRotate90, QImageIOHandler::TransformationMirrorAndRotate90,
          QImageIOHandler::TransformationFlipAndRotate90,
          QImageIOHandler::TransformationRotate270}) {
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x) {
                QImage image(stored, QImage::Format_RGB32);
                image.fill(Qt::black);
                image.setPixel(x, y, qRgb(255, 255, 255));
                QImage turned = image;
                // The transformations are bit flags, and Rotate180 is Mirror and Flip together.
                // Both of its bits must be set beside Rotate90, which only Rotate270 has; a plain
                // test for non-zero would also take in the two mirrored quarter turns.
                if (t & QImageIOHandler::TransformationRotate90 &&
                    (t & QImageIOHandler::TransformationRotate180) ==
                        QImageIOHandler::TransformationRotate180)
                    turned = image.transformed(QTransform().rotate(270));
                else {
                    // Mirroring comes before the quarter turn, and the order changes the result.
                    // For MirrorAndRotate90 pixel 0, 0 goes first to 6, 0 and then, in the turned
                    // 5 x 7 image, to 4, 6.
                    turned = image.mirrored(t & QImageIOHandler::TransformationMirror,
                                            t & QImageIOHandler::TransformationFlip);
                    if (t & QImageIOHandler::TransformationRotate90)
                        turned = turned.transformed(QTransform().rotate(90));
                }
                // Turns by right angles move whole pixels without blending, so exactly one white
                // pixel is left to find. The start value lies outside the image and cannot pass
                // for a find.
                QPoint at(-1, -1);
                for (int v = 0; v < turned.height(); ++v)
                    for (int u = 0; u < turned.width(); ++u)
                        if (turned.pixel(u, v) == qRgb(255, 255, 255))
                            at = QPoint(u, v);
                EXPECT_EQ(storedRect(QRect(at, QSize(1, 1)), stored, t), QRect(x, y, 1, 1))
                    << "transformation " << int(t) << " of pixel " << x << "," << y;
            }
    }
}

// The picture is loaded while the file exists and asked for a part once it is gone. The answer
// must be a null image, not a failure of the object. The test never asks for the whole image, so
// none is at hand from an earlier call.
TEST_F(RegionTest, APartOfAFileChangedSinceItsThumbnailIsNothing) {
    const QByteArray path = write(QStringLiteral("c.jpg"), qtWritten(quadrants(), "jpeg"));
    const PictureRef picture = loadPictureFromHost(path);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path)));
    EXPECT_TRUE(picture->regionAt(QSize(240, 160), QRect(10, 10, 50, 50)).isNull());
}

TEST_F(RegionTest, AtTwiceTheDevicePixelsThePartIsTheEnlargedPart) {
    const PictureRef picture =
        loadPictureFromHost(write(QStringLiteral("d.jpg"), qtWritten(quadrants(), "jpeg", 95)));
    ASSERT_TRUE(picture);
    // The first argument is the size of the whole picture as shown, here twice 240 x 160, and the
    // part is counted in those enlarged pixels. Halved, it is the natural part 100, 60 of 40 x 40
    // used below.
    const QImage got = picture->regionAt(QSize(480, 320), QRect(200, 120, 80, 80));
    ASSERT_EQ(got.size(), QSize(80, 80));
    // Device pixels 200..280 across the quadrants' border at 240, 120..200 across the one at 160.
    const QImage natural = picture->imageAt(QSize(240, 160));
    // The fast transformation repeats the nearest pixel, which makes exact blocks of two by two; a
    // smooth one would blend neighbours and blur the reference.
    EXPECT_LE(
        maxChannelDifference(got.convertToFormat(QImage::Format_RGB32),
                             natural.copy(100, 60, 40, 40)
                                 .scaled(80, 80, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                 .convertToFormat(QImage::Format_RGB32)),
        12)
        << "each pixel of the natural size two by two";
    // The borders fall at 40 across and down: a quadrant in each corner.
    EXPECT_GT(qRed(got.pixel(10, 10)), 150) << "top left red";
    EXPECT_GT(qGreen(got.pixel(70, 10)), 150) << "top right green";
    EXPECT_GT(qBlue(got.pixel(10, 70)), 150) << "bottom left blue";
    // Yellow is told from blue by its low blue: this pixel is 135, 95 at natural size, so about 40
    // + 11 = 51.
    EXPECT_LT(qBlue(got.pixel(70, 70)), 100) << "bottom right yellow";
}

// BMP keeps pixels exactly, so this test can ask for equality where the JPEG ones need a
// tolerance. Neighbours are as far apart as colours can be, and any interpolation shows.
TEST_F(RegionTest, AtTwoDevicePixelsAPixelEachPixelIsTwoByTwoSharp) {
    // Black and white pixels alternating like a chessboard.
    QImage board(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const PictureRef picture =
        loadPictureFromHost(write(QStringLiteral("s.bmp"), qtWritten(board, "bmp")));
    ASSERT_TRUE(picture);
    const QRect part(201, 99, 60, 40); // odd device pixels: from the middle of a picture pixel
    const QImage got = picture->regionAt(QSize(600, 400), part);
    ASSERT_EQ(got.size(), part.size());
    int blurred = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QPoint device = part.topLeft() + QPoint(x, y);
            // Integer division finds the picture pixel under a device pixel. Device 201, 99 lies
            // in pixel 100, 49, whose sum 149 is odd: white. The next one, 202, 99, lies in 101,
            // 49, sum 150: black.
            const QRgb want =
                (device.x() / 2 + device.y() / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            // The alpha bits are set before comparing, so that the format of the returned image
            // does not count as a difference.
            blurred += (got.pixel(x, y) | 0xff000000) == want ? 0 : 1;
        }
    EXPECT_EQ(blurred, 0);
}

// The pattern's indices packed bits to a pixel, rows bottom up and padded to 32 bits, as an
// uncompressed bitmap holds them.
QByteArray packedRows(int bits) {
    QByteArray out;
    const int stride = (PatternWidth * bits + 31) / 32 * 4;
    for (int y = PatternHeight - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < PatternWidth; ++x) {
            const int bit = x * bits;
            row[bit / 8] = char(uchar(row[bit / 8]) | (patternIndex(x, y) & ((1 << bits) - 1))
                                                          << (8 - bits - bit % 8));
        }
        out += row;
    }
    return out;
}

struct OurFormat {
    const char* name;
    QByteArray bytes;
    friend void PrintTo(const OurFormat& f, std::ostream* os) { *os << f.name; }
};

QList<OurFormat> ourFormats() {
    GifFixture interlaced = gifFixture(QSize(PatternWidth, PatternHeight), {}, palette());
    for (int y = 0; y < PatternHeight; ++y)
        for (int x = 0; x < PatternWidth; ++x)
            interlaced.indices << patternIndex(x, y);
    interlaced.interlaced = true;
    return {
        {"Bmp24", bmpFile(PatternWidth, PatternHeight, 24, 0, {}, rows24(patternImage(), false))},
        {"Bmp24TopDown",
         bmpFile(PatternWidth, -PatternHeight, 24, 0, {}, rows24(patternImage(), true))},
        {"Bmp8", bmpFile(PatternWidth, PatternHeight, 8, 0, palette(), rows8())},
        {"Bmp4", bmpFile(PatternWidth, PatternHeight, 4, 0, palette(), packedRows(4))},
        {"Bmp1", bmpFile(PatternWidth, PatternHeight, 1, 0, palette().mid(0, 2), packedRows(1))},
        {"Rle8", bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), rle8Pattern())},
        {"Rle4", bmpFile(PatternWidth, PatternHeight, 4, 2, palette(), rle4Pattern())},
        {"Gif", gifPattern()},
        {"GifInterlaced", gifFile(interlaced)},
    };
}

class OurRegion : public RegionTest, public ::testing::WithParamInterface<OurFormat> {};

// A part of a bitmap or a GIF has the whole picture's pixels there, and its decode holds the part
// alone: nothing of the whole is decoded into the cache for it. The parts begin off and on byte
// boundaries of 1- and 4-bit rows, and take the last row and the last column.
TEST_P(OurRegion, APartIsThatPartOfTheWholeAndDecodesThePartAlone) {
    // A thumbnail smaller than the picture: the whole is decoded anew, into the cache.
    const PictureRef picture =
        loadPictureFromHost(write(QStringLiteral("p"), GetParam().bytes), 0, 0, QSize(12, 8));
    ASSERT_TRUE(picture);
    const QSize natural = picture->naturalPixels();
    ASSERT_EQ(natural, QSize(PatternWidth, PatternHeight));
    const QImage whole = picture->imageAt(natural).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(whole.size(), natural);
    DecodeCache::instance().clear();
    for (const QRect part : {QRect(0, 0, 10, 10), QRect(13, 5, 21, 20), QRect(40, 25, 8, 7),
                             QRect(5, 31, 40, 1), QRect(47, 0, 1, 32), QRect(16, 8, 16, 16)}) {
        const QImage got = picture->regionAt(natural, part);
        ASSERT_EQ(got.size(), part.size()) << "part " << part.x() << "," << part.y();
        EXPECT_EQ(
            maxChannelDifference(got.convertToFormat(QImage::Format_ARGB32), whole.copy(part)), 0)
            << "part at " << part.x() << "," << part.y();
    }
    EXPECT_EQ(DecodeCache::instance().bytesHeld(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, OurRegion, ::testing::ValuesIn(ourFormats()),
                         [](const ::testing::TestParamInfo<OurFormat>& param) {
                             return std::string(param.param.name);
                         });

TEST(MetafileRegion, AFrameBeyondTheRenderLimitShowsAnyPartOfIt) {
    // 20000 x 20000 pixels at 96 dpi, 5.3 m a side: red, with a blue top-left quarter.
    metafile_test::EmfBuilder emf;
    emf.createBrush(1, 0, qRgb(255, 0, 0)).selectObject(1).rectangle(0, 0, 20000, 20000);
    // Painted second, so it covers the red where they overlap.
    emf.createBrush(2, 0, qRgb(0, 0, 255)).selectObject(2).rectangle(0, 0, 10000, 10000);
    const QByteArray bytes = emf.build(QRect(0, 0, 20000, 20000));
    const std::optional<metafile::Metafile> m = metafile::Metafile::parse(bytes);
    ASSERT_TRUE(m);
    const QSize size(20000, 20000);
    EXPECT_TRUE(m->render(size).isNull()) << "the whole is beyond the render limit";
    // The colours meet at 10000, which is 100 in this part. The pixels read below lie 50 from that
    // border, so rounding at the edge cannot decide the result.
    const QImage centre = m->renderRegion(size, QRect(9900, 9900, 200, 200));
    ASSERT_EQ(centre.size(), QSize(200, 200));
    EXPECT_EQ(centre.pixel(150, 150), qRgb(255, 0, 0));
    EXPECT_EQ(centre.pixel(50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(centre.pixel(150, 50), qRgb(255, 0, 0));
}

} // namespace
