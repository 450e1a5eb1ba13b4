// A part of a JPEG decoded alone (its rows above skipped, only its columns converted) against the
// whole picture decoded and cut: the same pixels, for every kind of JPEG a camera or an editor
// writes, at the picture's edges and corners and at offsets off the blocks; and a broken, short or
// cancelled file never gives more than the old decode did.
#include "fixtures.h"
#include "jpegwriter.h"

#include "platform/core/decodecancel.h"
#include "platform/files/hostfile.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/jpegregion.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

using namespace platform;
using namespace picture_fixtures;

namespace {

// Compares pixels cut from a full decode with pixels decoded for the part alone, first through
// loaded pictures, then by calling decodeJpegRegion on a device directly. The loaded path covers
// EXIF orientation; the direct calls cover refused rectangles, damaged bytes and cancellation. The
// tests share the DecodeCache singleton, so the fixture empties it before and after each one. A
// direct decode moves the device's position, so a test that reuses a device seeks back to 0 first.
class JpegRegion : public ::testing::Test {
protected:
    void SetUp() override { DecodeCache::instance().clear(); }
    void TearDown() override { DecodeCache::instance().clear(); }
    PictureRef load(const QString& name, const QByteArray& bytes) {
        // The bytes pass through a real file, with its path in the local 8-bit form that
        // encodeName gives.
        return loadPictureFromHost(QFile::encodeName(temp.write(name, bytes)));
    }
    testing_support::TempFolder temp;
};

TEST_F(JpegRegion, APartHasThePixelsOfTheWholeDecodeCut) {
    for (const JpegKind& kind : JpegKinds)
        for (const int orientation : {1, 3, 6, 7}) {
            QByteArray file = writtenJpeg(kind);
            // The tag is added only for turned pictures, so orientation 1 also covers a file left
            // as the writer made it.
            if (orientation != 1)
                file = withExifOrientation(file, orientation);
            const PictureRef picture = load(QStringLiteral("k%1.jpg").arg(orientation), file);
            ASSERT_TRUE(picture) << kind.name;
            const QSize natural = picture->naturalPixels();
            // Orientations 5 to 8 swap the sides: the stored 203x157 becomes 157x203 for 6 and 7.
            // The parts below are therefore in turned coordinates.
            ASSERT_EQ(natural, orientation >= 5 ? QSize(157, 203) : QSize(203, 157));
            const QImage whole = picture->imageAt(natural);
            ASSERT_EQ(whole.size(), natural) << kind.name;
            for (const QRect part : partsOf(natural)) {
                const QImage got = picture->regionAt(natural, part);
                ASSERT_EQ(got.size(), part.size())
                    << kind.name << " orientation " << orientation << " part " << part.x() << ","
                    << part.y() << " " << part.width() << "x" << part.height();
                // Formats are compared before the conversion to RGB32 below, which would hide a
                // difference between them.
                EXPECT_EQ(got.format(), whole.format()) << kind.name;
                EXPECT_EQ(
                    maxChannelDifference(got.convertToFormat(QImage::Format_RGB32),
                                         whole.copy(part).convertToFormat(QImage::Format_RGB32)),
                    0)
                    << kind.name << " orientation " << orientation << " part " << part.x() << ","
                    << part.y() << " " << part.width() << "x" << part.height();
            }
            // File names depend on the orientation alone, so the next kind reuses them; the cache
            // is emptied in between.
            DecodeCache::instance().clear();
        }
}

TEST_F(JpegRegion, APartOutsideThePictureOrOfAnotherSizeIsNothing) {
    const QByteArray file = writtenJpeg(JpegKinds[0]);
    QBuffer buffer;
    buffer.setData(file);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const QSize stored(203, 157);
    // A valid part must succeed first, or the null results below would prove nothing.
    EXPECT_FALSE(decodeJpegRegion(buffer, stored, QRect(10, 10, 20, 20), 0).isNull());
    // In turn: columns to 210 of 203, a negative left edge, rows to 158 of 157, no width, and a
    // valid part with a stated width of 204 that disagrees with the file.
    for (const auto& [size, part] :
         {std::pair{stored, QRect(190, 10, 20, 20)}, std::pair{stored, QRect(-1, 0, 5, 5)},
          std::pair{stored, QRect(0, 150, 5, 8)}, std::pair{stored, QRect(3, 3, 0, 4)},
          std::pair{QSize(204, 157), QRect(10, 10, 20, 20)}}) {
        ASSERT_TRUE(buffer.seek(0));
        EXPECT_TRUE(decodeJpegRegion(buffer, size, part, 0).isNull())
            << part.x() << "," << part.y() << " of " << size.width() << "x" << size.height();
    }
}

TEST_F(JpegRegion, ABrokenOrShortFileNeverGivesMoreThanItHolds) {
    const QByteArray file = writtenJpeg(JpegKinds[0], QSize(400, 300));
    const QSize stored(400, 300);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodes; ///< a part at all (a short file's missing rows are grey, as Qt shows them)
    };
    QByteArray scrambled = file;
    // Damage starts a third of the way in and hits every seventh byte, sparing the last two, where
    // the end marker stands.
    for (qsizetype i = scrambled.size() / 3; i < scrambled.size() - 2; i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    // Up to the start of the scan and a few bytes of its data.
    const QByteArray header = file.left(file.indexOf(QByteArray("\xFF\xDA", 2)) + 20);
    const Case cases[] = {
        {"the header alone", header, true},
        {"cut in the middle", file.left(file.size() / 2), true},
        {"scrambled data", scrambled, true},
        {"no header", file.mid(2), false},
        {"nothing", QByteArray(), false},
        {"a header cut short", file.left(100), false},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const QImage part = decodeJpegRegion(buffer, stored, QRect(150, 250, 100, 50), 0);
        EXPECT_EQ(part.isNull(), !c.decodes) << c.name;
        // The size singles out the header case. Pixel (50, 25) of the part is (200, 275) of the
        // picture, and the mask drops alpha.
        if (c.bytes.size() == header.size()) {
            EXPECT_EQ(part.pixel(50, 25) & 0xFFFFFF, 0x808080u) << "missing rows are grey";
        }
    }
}

TEST_F(JpegRegion, ACancelledDecodeStopsReadingAndGivesNothing) {
    // Noise enough that the file is many buffers long.
    const QString path =
        temp.write(QStringLiteral("big.jpg"), writtenJpeg(JpegKinds[1], QSize(1200, 900)));
    const HostFile file(QFile::encodeName(path));
    // The file must be far longer than the 128 KiB allowed at the end, or that limit could hold
    // even for a full read.
    ASSERT_GT(file.size(), 512 * 1024);
    const std::unique_ptr<QIODevice> device = file.device();
    ASSERT_TRUE(device);
    EXPECT_FALSE(decodeJpegRegion(*device, QSize(1200, 900), QRect(500, 800, 64, 64), 0).isNull())
        << "not cancelled";
    std::atomic<bool> cancelled{true};
    // Declared after the flag, so it is destroyed before the flag it refers to.
    const decodecancel::Scope scope(cancelled);
    ASSERT_TRUE(device->seek(0));
    EXPECT_TRUE(decodeJpegRegion(*device, QSize(1200, 900), QRect(500, 800, 64, 64), 0).isNull());
    EXPECT_LT(device->pos(), 128 * 1024) << "the file read no further";
}

} // namespace
