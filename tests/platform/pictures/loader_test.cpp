// The picture loader: every format from a fixture made here, the choice of an icon's image, the
// files it refuses and how, the limits against hostile headers, the EXIF orientation, names that
// are not UTF-8, and a photo of 48 megapixels.
#include "fixtures.h"

#include "data/icon_writer.h"
#include "platform/core/error.h"
#include "platform/core/twips.h"
#include "platform/files/paths.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include "support/error_of.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace picture_fixtures;

namespace {

QByteArray hostOf(const QString& path) {
    return QFile::encodeName(path);
}

// A 48 x 32 picture of six flat grey 16 x 16 blocks: without colour, no chroma subsampling
// blurs their edges, and JPEG keeps them within a few levels.
QImage blocksImage() {
    const QRgb colours[] = {qRgb(20, 20, 20),    qRgb(80, 80, 80),    qRgb(140, 140, 140),
                            qRgb(200, 200, 200), qRgb(240, 240, 240), qRgb(110, 110, 110)};
    QImage image(PatternWidth, PatternHeight, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours[(y / 16) * 3 + x / 16]);
    return image;
}

QImage solid(int size, QRgb colour) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray iconWithPattern(bool cursor) {
    // The pattern is the 32 x 32 image; the others are plain black.
    const QImage pattern = patternImage().copy(0, 0, 32, 32).convertToFormat(QImage::Format_ARGB32);
    return imagefiles::writeIconFile({{solid(16, qRgb(0, 0, 0)), 32, {}},
                                      {pattern, 32, {3, 4}},
                                      {solid(48, qRgb(0, 0, 0)), 32, {}}},
                                     cursor);
}

struct FormatCase {
    const char* name;
    const char* fileName;
    std::function<QByteArray()> bytes;
    std::function<QImage()> expected;
    int tolerance;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
    return os << c.name;
}

class LoaderFormats : public ::testing::TestWithParam<FormatCase> {};

// Each format decodes to its natural size, with HiMetric sizes from it, and its full decode and
// display image show the pattern.
TEST_P(LoaderFormats, DecodesTheFixture) {
    const FormatCase& c = GetParam();
    testing_support::TempFolder temp;
    const QImage expected = c.expected();
    const QByteArray path = hostOf(temp.write(QString::fromLatin1(c.fileName), c.bytes()));

    const PictureRef picture = loadPictureFromHost(path, 0, 0, QSize(24, 24));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->naturalPixels(), expected.size());
    EXPECT_DOUBLE_EQ(picture->widthHiMetric(), expected.width() * 2540.0 / 96.0);
    EXPECT_DOUBLE_EQ(picture->heightHiMetric(), expected.height() * 2540.0 / 96.0);
    EXPECT_LE(maxChannelDifference(picture->imageAt(expected.size()), expected), c.tolerance);

    const QSize display = fitWithin(expected.size(), QSize(24, 24));
    EXPECT_LE(display.width(), 24);
    EXPECT_LE(display.height(), 24);
    const QImage shown = picture->imageAt(display);
    ASSERT_EQ(shown.size(), display);
    // The display image is the same one every time: nothing is decoded again for it.
    EXPECT_EQ(picture->imageAt(display).cacheKey(), shown.cacheKey());
    // Its top-left corner lies in the left third's top half.
    const QRgb corner = shown.pixel(1, 1);
    const QRgb want = expected.pixel(1, 1);
    EXPECT_NEAR(qRed(corner), qRed(want), 40);
    EXPECT_NEAR(qGreen(corner), qGreen(want), 40);
    EXPECT_NEAR(qBlue(corner), qBlue(want), 40);
}

QImage iconPattern() {
    return patternImage().copy(0, 0, 32, 32);
}

// Indices beyond a palette show black, as do the pixels an RLE bitmap skips.
QImage patternInTwoColours() {
    QImage image = patternImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (patternIndex(x, y) > 1)
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

QImage skipsImage() {
    QImage image(PatternWidth, PatternHeight, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    for (int x = 0; x < PatternWidth; ++x) {
        image.setPixel(x, PatternHeight - 1, palette().at(1));
        image.setPixel(x, 0, palette().at(2));
    }
    return image;
}

const FormatCase formatCases[] = {
    {"Bmp24", "p.bmp", [] { return qtWritten(patternImage(), "bmp"); }, patternImage, 0},
    {"Bmp8", "p.bmp",
     [] {
         return qtWritten(patternImage().convertToFormat(QImage::Format_Indexed8, palette()),
                          "bmp");
     },
     patternImage, 0},
    {"BmpTopDown", "p.bmp",
     [] { return bmpFile(PatternWidth, -PatternHeight, 24, 0, {}, rows24(patternImage(), true)); },
     patternImage, 0},
    {"BmpOs2", "p.bmp",
     [] {
         return bmpFile(PatternWidth, PatternHeight, 24, 0, {}, rows24(patternImage(), false),
                        true);
     },
     patternImage, 0},
    {"Bmp8ShortPalette", "p.bmp",
     [] { return bmpFile(PatternWidth, PatternHeight, 8, 0, palette().mid(0, 2), rows8()); },
     patternInTwoColours, 0},
    {"Rle8Skips", "p.rle",
     [] { return bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), rle8Skips()); }, skipsImage,
     0},
    {"Rle8", "p.RLE",
     [] { return bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), rle8Pattern()); },
     patternImage, 0},
    {"Rle8NamedJpg", "p.jpg",
     [] { return bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), rle8Pattern()); },
     patternImage, 0},
    {"Rle4", "p.RLE",
     [] { return bmpFile(PatternWidth, PatternHeight, 4, 2, palette(), rle4Pattern()); },
     patternImage, 0},
    {"Rle4NamedJpg", "p.jpg",
     [] { return bmpFile(PatternWidth, PatternHeight, 4, 2, palette(), rle4Pattern()); },
     patternImage, 0},
    {"Jpeg", "p.jpg", [] { return qtWritten(blocksImage(), "jpeg", 100); }, blocksImage, 12},
    {"JpegNamedBmp", "p.bmp", [] { return qtWritten(blocksImage(), "jpeg", 100); }, blocksImage,
     12},
    {"Gif", "p.gif", gifPattern, patternImage, 0},
    {"Icon", "p.ico", [] { return iconWithPattern(false); }, iconPattern, 0},
    {"Cursor", "p.cur", [] { return iconWithPattern(true); }, iconPattern, 0},
};

INSTANTIATE_TEST_SUITE_P(Picture, LoaderFormats, ::testing::ValuesIn(formatCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The choice of an icon's or a cursor's image: each image is a colour of its own.
struct IconCase {
    const char* name;
    QList<std::pair<int, int>> images; // size and bits per pixel
    int size;                          // LoadPicture's size argument
    int chosen;                        // the index of the image expected
    int naturalSide;
};

std::ostream& operator<<(std::ostream& os, const IconCase& c) {
    return os << c.name;
}

class IconChoice : public ::testing::TestWithParam<IconCase> {};

QRgb colourOf(int index) {
    return qRgb(40 * (index + 1), 255 - 40 * index, 100);
}

TEST_P(IconChoice, PicksTheImageClosestTo32) {
    const IconCase& c = GetParam();
    for (const bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "cursor" : "icon");
        QList<imagefiles::IconImage> images;
        for (int i = 0; i < c.images.size(); ++i)
            images << imagefiles::IconImage{
                solid(c.images.at(i).first, colourOf(i)), c.images.at(i).second, {}};
        testing_support::TempFolder temp;
        const QByteArray path =
            hostOf(temp.write(QStringLiteral("i.ico"), imagefiles::writeIconFile(images, cursor)));
        const PictureRef picture = loadPictureFromHost(path, c.size);
        ASSERT_TRUE(picture);
        const QSize natural(c.naturalSide, c.naturalSide);
        EXPECT_EQ(picture->naturalPixels(), natural);
        const QImage image = picture->imageAt(natural);
        ASSERT_EQ(image.size(), natural);
        // An 8-bit image holds its colour through a palette of 256: compare loosely.
        const QRgb got = image.pixel(natural.width() / 2, natural.height() / 2);
        const QRgb want = colourOf(c.chosen);
        EXPECT_NEAR(qRed(got), qRed(want), 12);
        EXPECT_NEAR(qGreen(got), qGreen(want), 12);
        EXPECT_NEAR(qBlue(got), qBlue(want), 12);
    }
}

const IconCase iconCases[] = {
    {"ExactSizeDefault", {{16, 32}, {32, 32}, {48, 32}}, 0, 1, 32},
    {"ExactSizeLarge", {{48, 32}, {16, 32}, {32, 32}}, 3, 2, 32},
    {"DeepestAmongEquals", {{32, 8}, {32, 32}, {16, 32}}, 3, 1, 32},
    {"TieTakesTheLarger", {{16, 32}, {48, 32}}, 0, 1, 48},
    {"LargeIsMade32", {{16, 32}, {48, 32}}, 3, 1, 32},
    {"NearestWhenSmaller", {{16, 32}, {24, 32}}, 0, 1, 24},
    {"SmallShellIcon", {{48, 32}, {32, 32}}, 2, 1, 16},
};

INSTANTIATE_TEST_SUITE_P(Picture, IconChoice, ::testing::ValuesIn(iconCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Files that are not pictures of the toolkit's formats, or that are cut short, fail with 481.
struct RefusedCase {
    const char* name;
    std::function<QByteArray()> bytes;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c) {
    return os << c.name;
}

class LoaderRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(LoaderRefuses, WithInvalidPicture) {
    testing_support::TempFolder temp;
    const QByteArray path = hostOf(temp.write(QStringLiteral("x.jpg"), GetParam().bytes()));
    EXPECT_EQ(errorOf([&] { loadPictureFromHost(path); }), err::InvalidPicture);
}

QByteArray garbage() {
    QByteArray b;
    quint32 seed = 12345;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245 + 12345;
        b += char(seed >> 16);
    }
    return b;
}

QByteArray bigJpegFixture() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    return qtWritten(image, "jpeg", 90);
}

QByteArray placeableWmf() {
    QByteArray b("\xD7\xCD\xC6\x9A", 4);
    b.append(18, '\0');
    return b + QByteArray("\x01\x00\x09\x00\x00\x03", 6) + QByteArray(12, '\0');
}

QByteArray emfHeader() {
    QByteArray b(88, '\0');
    b[0] = 1;
    b[4] = 88;
    b.replace(40, 4, " EMF");
    return b;
}

const RefusedCase refusedCases[] = {
    {"Empty", [] { return QByteArray(); }},
    {"Garbage", garbage},
    {"Text", [] { return QByteArray("not a picture at all\n"); }},
    {"Png", [] { return qtWritten(patternImage(), "png"); }},
    {"PlaceableWmf", placeableWmf},
    {"Emf", emfHeader},
    {"TruncatedBmp", [] { return qtWritten(patternImage(), "bmp").left(2000); }},
    {"TruncatedJpeg",
     [] {
         const QByteArray j = bigJpegFixture();
         return j.left(j.size() / 2);
     }},
    {"JpegWithoutItsEnd",
     [] {
         const QByteArray j = bigJpegFixture();
         return j.left(j.size() - 2);
     }},
    {"TruncatedGif", [] { return gifPattern().left(60); }},
    {"TruncatedRle8",
     [] { return bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), rle8Pattern().left(300)); }},
    {"TruncatedRle4",
     [] { return bmpFile(PatternWidth, PatternHeight, 4, 2, palette(), rle4Pattern().left(200)); }},
    {"Rle8RunPastTheRow",
     [] {
         return bmpFile(PatternWidth, PatternHeight, 8, 1, palette(),
                        QByteArray("\x3C\x01", 2) + rle8Pattern());
     }},
    {"Rle4DeltaOutside",
     [] {
         return bmpFile(PatternWidth, PatternHeight, 4, 2, palette(),
                        QByteArray("\x00\x02\x40\x00", 4) + rle4Pattern());
     }},
    {"Rle8TopDown",
     [] { return bmpFile(PatternWidth, -PatternHeight, 8, 1, palette(), rle8Pattern()); }},
    {"TruncatedIcon", [] { return iconWithPattern(false).left(3000); }},
    {"BmpHeaderOnly", [] { return qtWritten(patternImage(), "bmp").left(54); }},
};

INSTANTIATE_TEST_SUITE_P(Picture, LoaderRefuses, ::testing::ValuesIn(refusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Headers that claim enormous pictures are refused before anything is allocated for them: the
// process's peak resident size hardly moves.
QByteArray hugeBmp(int width, int height) {
    return bmpFile(width, height, 24, 0, {}, QByteArray(1024, '\x40'));
}

// A JPEG that looks whole (tables, a frame, a scan and the end marker) but claims width x height.
QByteArray hugeJpeg(int width, int height) {
    QByteArray b("\xFF\xD8", 2);
    b += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    b += QByteArray("\xFF\xC0\x00\x0B\x08", 5);
    b += char(height >> 8);
    b += char(height & 0xFF);
    b += char(width >> 8);
    b += char(width & 0xFF);
    b += QByteArray("\x01\x01\x11\x00", 4);
    b += QByteArray("\xFF\xC4\x00\x14\x00\x01", 6) + QByteArray(15, '\0') + QByteArray(1, '\0');
    b += QByteArray("\xFF\xC4\x00\x14\x10\x01", 6) + QByteArray(15, '\0') + QByteArray(1, '\0');
    b += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    b += QByteArray(64, '\0');
    b += QByteArray("\xFF\xD9", 2);
    return b;
}

// A GIF whose logical screen is 60000 x 60000, holding a 1 x 1 image.
QByteArray hugeGif() {
    QByteArray g = gifPattern();
    g[6] = char(0x60);
    g[7] = char(0xEA);
    g[8] = char(0x60);
    g[9] = char(0xEA);
    return g;
}

TEST(LoaderLimits, HostileHeadersAreRefusedWithoutABigAllocation) {
    if (!resetPeakResident())
        GTEST_SKIP() << "the kernel does not let the peak resident size be reset";
    const QList<std::pair<const char*, QByteArray>> files = {
        {"bmp 100000 x 100000", hugeBmp(100000, 100000)},
        {"bmp 15000 x 13000 without its pixels", hugeBmp(15000, 13000)},
        {"bmp 30000 x 30000", hugeBmp(30000, 30000)},
        {"jpeg 60000 x 60000", hugeJpeg(60000, 60000)},
        {"gif with a screen of 60000 x 60000", hugeGif()},
    };
    testing_support::TempFolder temp;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QByteArray path = hostOf(temp.write(QStringLiteral("huge.bmp"), bytes));
        ASSERT_TRUE(resetPeakResident());
        const qint64 before = peakResidentKb();
        EXPECT_EQ(errorOf([&] { loadPictureFromHost(path); }), err::InvalidPicture);
        EXPECT_LT(peakResidentKb() - before, 32 * 1024);
    }
}

// Missing files and folders fail with 53, paths outside every drive with 76; the empty text is
// the empty picture.
TEST(LoaderPaths, MissingFilesAndTheEmptyPicture) {
    testing_support::TempFolder temp;
    temp.mkdir(QStringLiteral("folder"));
    temp.write(QStringLiteral("ok.bmp"), qtWritten(patternImage(), "bmp"));
    testing_support::DriveTableOverride drives(QStringLiteral("C=") + temp.path());

    EXPECT_EQ(loadPicture(QString()), nullptr);
    EXPECT_EQ(loadPictureFromHost(QByteArray()), nullptr);
    EXPECT_TRUE(loadPicture(QStringLiteral("C:\\ok.bmp")));
    const QList<std::pair<QString, int>> cases = {
        {QStringLiteral("C:\\missing.bmp"), err::FileNotFound},
        {QStringLiteral("C:\\nofolder\\missing.bmp"), err::FileNotFound},
        {QStringLiteral("C:\\ok.bmp\\below.bmp"), err::FileNotFound},
        {QStringLiteral("C:\\folder"), err::FileNotFound},
        {QStringLiteral("Q:\\ok.bmp"), err::PathNotFound},
        {QStringLiteral("C:\\folder\\..\\ok.bmp"), err::PathNotFound},
    };
    for (const auto& [path, error] : cases)
        EXPECT_EQ(errorOf([&] { loadPicture(path); }), error) << path.toStdString();
    EXPECT_EQ(errorOf([&] { loadPictureFromHost("/dev/zero"); }), err::InvalidPicture);
}

// A name that is not valid UTF-8 opens through its Windows-form path.
TEST(LoaderPaths, NameThatIsNotUtf8) {
    testing_support::TempFolder temp;
    const QByteArray host = temp.hostPath() + "/caf\xE9.bmp";
    const QByteArray bytes = qtWritten(patternImage(), "bmp");
    const int fd = ::open(host.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);

    testing_support::DriveTableOverride drives(QStringLiteral("C=") + temp.path());
    const std::optional<QString> windowsPath = DriveTable::instance().fromHost(host);
    ASSERT_TRUE(windowsPath);
    EXPECT_TRUE(windowsPath->contains(QChar(0xDCE9)));
    const PictureRef picture = loadPicture(*windowsPath);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->naturalPixels(), patternImage().size());
    EXPECT_EQ(maxChannelDifference(picture->imageAt(patternImage().size()), patternImage()), 0);
    // Qt's removal of the temporary folder would not see the name.
    EXPECT_EQ(::unlink(host.constData()), 0);
}

// Orientation 6 turns the picture a quarter clockwise: the natural size is swapped, and the
// display image and the full decode are turned.
TEST(LoaderExif, OrientationSixTurnsThePicture) {
    QImage stored(160, 80, QImage::Format_RGB32);
    stored.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0)); // left half red
    testing_support::TempFolder temp;
    const QByteArray path = hostOf(temp.write(
        QStringLiteral("turned.jpg"), withExifOrientation(qtWritten(stored, "jpeg", 95), 6)));

    const PictureRef picture = loadPictureFromHost(path, 0, 0, QSize(94, 94));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->naturalPixels(), QSize(80, 160));
    EXPECT_DOUBLE_EQ(picture->widthHiMetric(), pixelsToHiMetric(80));
    EXPECT_DOUBLE_EQ(picture->heightHiMetric(), pixelsToHiMetric(160));
    for (const QSize size : {QSize(47, 94), QSize(80, 160)}) {
        SCOPED_TRACE(size.width());
        const QImage image = picture->imageAt(size);
        ASSERT_EQ(image.size(), size);
        // The left (red) half is now at the top, the blue one at the bottom.
        EXPECT_GT(qRed(image.pixel(size.width() / 2, size.height() / 8)), 200);
        EXPECT_LT(qBlue(image.pixel(size.width() / 2, size.height() / 8)), 60);
        EXPECT_GT(qBlue(image.pixel(size.width() / 2, size.height() * 7 / 8)), 200);
    }
}

// A photo of 48 megapixels loads with a thumbnail-sized display image, without its full size
// ever being in memory, and then decodes in full (beyond Qt's default limit of 128 MB).
TEST(LoaderLimits, PhotoOf48Megapixels) {
    QImage gradient(8000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(gradient.scanLine(y));
        for (int x = 0; x < gradient.width(); ++x)
            line[x] = qRgb(x * 255 / 7999, y * 255 / 5999, 128);
    }
    testing_support::TempFolder temp;
    const QByteArray path =
        hostOf(temp.write(QStringLiteral("big.jpg"), qtWritten(gradient, "jpeg", 75)));
    gradient = QImage();

    const bool measured = resetPeakResident();
    const qint64 before = peakResidentKb();
    const PictureRef picture = loadPictureFromHost(path, 0, 0, QSize(94, 94));
    ASSERT_TRUE(picture);
    if (measured) { // a full decode would be 183 MB; the scaled one stays far below
        EXPECT_LT(peakResidentKb() - before, 48 * 1024);
    }
    EXPECT_EQ(picture->naturalPixels(), QSize(8000, 6000));
    const QImage thumbnail = picture->imageAt(QSize(94, 71));
    ASSERT_EQ(thumbnail.size(), QSize(94, 71));
    EXPECT_NEAR(qRed(thumbnail.pixel(93, 35)), 255, 12);

    const QImage full = picture->imageAt(QSize(8000, 6000));
    ASSERT_EQ(full.size(), QSize(8000, 6000));
    for (const QPoint p : {QPoint(0, 0), QPoint(4000, 3000), QPoint(7999, 5999)}) {
        EXPECT_NEAR(qRed(full.pixel(p)), p.x() * 255 / 7999, 6);
        EXPECT_NEAR(qGreen(full.pixel(p)), p.y() * 255 / 5999, 6);
    }
}

} // namespace
