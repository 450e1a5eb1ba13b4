// The thumbnails of the desktop's shared cache stand for a picture only when they are its own and
// current; they are read, never written.
#include "fixtures.h"
#include "platform/pictures/pictureloader.h"
#include "platform/pictures/sharedthumbnail.h"
#include "support/environment_override.h"
#include "support/tempfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

enum class Fault {
    None,
    StaleTime, ///< Thumb::MTime a second off the file's
    OtherUri,  ///< Thumb::URI names another file
    Truncated, ///< the PNG cut in half
    TooBig,    ///< bigger than its folder allows
    OtherSize, ///< Thumb::Size is not the file's
    NoTime,    ///< no Thumb::MTime at all
};

struct SharedCase {
    const char* what;
    const char* folder;
    QSize thumbnail;
    Fault fault;
    bool bmp;  ///< the picture is a BMP (else a JPEG)
    QSize box; ///< where the thumbnail is shown, in device pixels
    bool used;
    friend void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.what; }
};

class SharedThumbnail : public ::testing::TestWithParam<SharedCase> {
protected:
    // A PNG of the thumbnail with the standard's keys for the file at host path, as the fault
    // makes them.
    static QByteArray thumbnailPng(const SharedCase& c, const QByteArray& host) {
        QImage t = picture_fixtures::solidImage(c.thumbnail, Qt::blue);
        struct stat st {};
        EXPECT_EQ(::stat(host.constData(), &st), 0);
        const QByteArray uri =
            c.fault == Fault::OtherUri ? "file://" + host + "x" : "file://" + host;
        t.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
        const qint64 mtime = static_cast<qint64>(st.st_mtim.tv_sec) + (c.fault == Fault::StaleTime);
        if (c.fault != Fault::NoTime)
            t.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
        const qint64 size = static_cast<qint64>(st.st_size) + (c.fault == Fault::OtherSize);
        t.setText(QStringLiteral("Thumb::Size"), QString::number(size));
        QByteArray png = picture_fixtures::qtWritten(t, "png");
        if (c.fault == Fault::Truncated)
            png.truncate(png.size() / 2);
        return png;
    }
};

// The picture is red, the shared thumbnail blue: the display image's colour tells which of them
// was decoded.
TEST_P(SharedThumbnail, StandsForThePictureOnlyWhenItIsItsOwnAndCurrent) {
    const SharedCase& c = GetParam();
    testing_support::TempFolder pictures;
    testing_support::TempFolder cache;
    const testing_support::EnvironmentOverride home("XDG_CACHE_HOME", cache.hostPath());
    const QImage red = picture_fixtures::solidImage(QSize(800, 600), Qt::red);
    const QByteArray host = pictures
                                .write(QLatin1String(c.bmp ? "p.bmp" : "p.jpg"),
                                       picture_fixtures::qtWritten(red, c.bmp ? "bmp" : "jpeg"))
                                .toUtf8();
    const QByteArray name =
        QCryptographicHash::hash("file://" + host, QCryptographicHash::Md5).toHex() + ".png";
    cache.write(
        QStringLiteral("thumbnails/%1/%2").arg(QLatin1String(c.folder), QString::fromLatin1(name)),
        thumbnailPng(c, host));

    const platform::PictureRef picture = platform::loadPictureFromHost(host, 0, 0, c.box);
    ASSERT_NE(picture, nullptr);
    const QColor centre = picture_fixtures::displayCentre(*picture, c.box);
    ASSERT_TRUE(centre.isValid()) << "the display image has the display size";
    if (c.used)
        EXPECT_GT(centre.blue(), 200) << "the shared thumbnail";
    else
        EXPECT_GT(centre.red(), 200) << "the picture itself";
    // The picture object stays the file's: the viewer sees the picture at its own size.
    EXPECT_EQ(picture->naturalPixels(), QSize(800, 600));
    EXPECT_GT(picture->imageAt(QSize(800, 600)).pixelColor(10, 10).red(), 200);
}

constexpr QSize Box(94, 94);
constexpr QSize BoxAtRatio2(188, 188);

INSTANTIATE_TEST_SUITE_P(
    Table, SharedThumbnail,
    ::testing::Values(
        SharedCase{"a valid normal one", "normal", QSize(128, 96), Fault::None, false, Box, true},
        SharedCase{"a valid one of a BMP", "normal", QSize(128, 96), Fault::None, true, Box, true},
        SharedCase{"a large one for a normal box", "large", QSize(256, 192), Fault::None, false,
                   Box, true},
        SharedCase{"a large one at ratio 2", "large", QSize(256, 192), Fault::None, false,
                   BoxAtRatio2, true},
        SharedCase{"a normal one is too small at ratio 2", "normal", QSize(128, 96), Fault::None,
                   false, BoxAtRatio2, false},
        SharedCase{"a stale modification time", "normal", QSize(128, 96), Fault::StaleTime, false,
                   Box, false},
        SharedCase{"no modification time", "normal", QSize(128, 96), Fault::NoTime, false, Box,
                   false},
        SharedCase{"another file's URI", "normal", QSize(128, 96), Fault::OtherUri, false, Box,
                   false},
        SharedCase{"a truncated PNG", "normal", QSize(128, 96), Fault::Truncated, false, Box,
                   false},
        SharedCase{"larger than its folder allows", "normal", QSize(256, 192), Fault::None, false,
                   Box, false},
        SharedCase{"another size of file", "normal", QSize(128, 96), Fault::OtherSize, false, Box,
                   false},
        SharedCase{"not of the picture's proportions", "normal", QSize(128, 72), Fault::None, false,
                   Box, false}));

// The cache is only read: loading pictures with and without thumbnails in it makes nothing there,
// and without a cache folder none is made.
TEST(SharedThumbnailCache, IsNeverWritten) {
    testing_support::TempFolder pictures;
    testing_support::TempFolder cache;
    const testing_support::EnvironmentOverride home("XDG_CACHE_HOME", cache.hostPath());
    const QByteArray host =
        pictures
            .write(QStringLiteral("p.jpg"),
                   picture_fixtures::qtWritten(
                       picture_fixtures::solidImage(QSize(400, 300), Qt::red), "jpeg"))
            .toUtf8();
    ASSERT_NE(platform::loadPictureFromHost(host, 0, 0, Box), nullptr);
    EXPECT_FALSE(QFileInfo::exists(cache.path() + QStringLiteral("/thumbnails")));
    const QString normal = cache.mkdir(QStringLiteral("thumbnails/normal"));
    ASSERT_NE(platform::loadPictureFromHost(host, 0, 0, Box), nullptr);
    EXPECT_TRUE(QDir(normal).isEmpty()) << "no thumbnail stored";
}

struct UriCase {
    const char* path;
    const char* uri;
};

class ThumbnailUri : public ::testing::TestWithParam<UriCase> {};

// A path's bytes as the standard's URI holds them, and the name of its thumbnail: the MD5 of the
// URI in lowercase hexadecimal.
TEST_P(ThumbnailUri, EscapesWhatAUriPathCannotHold) {
    const QByteArray uri = platform::thumbnailUri(QByteArray(GetParam().path));
    EXPECT_EQ(uri, QByteArray(GetParam().uri));
    EXPECT_EQ(platform::thumbnailFileName(uri),
              QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThumbnailUri,
    ::testing::Values(UriCase{"/home/anna/foto/mare.jpg", "file:///home/anna/foto/mare.jpg"},
                      UriCase{"/a b/c#d?.jpg", "file:///a%20b/c%23d%3F.jpg"},
                      UriCase{"/f\xC3\xBCr/x%y.jpg", "file:///f%C3%BCr/x%25y.jpg"},
                      UriCase{"/raw\xFF.bmp", "file:///raw%FF.bmp"},
                      UriCase{"/keep-._~!$&'()*+,=:@.gif", "file:///keep-._~!$&'()*+,=:@.gif"}));

} // namespace
