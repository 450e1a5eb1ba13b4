// Starting a JPEG's decode at an MCU row: the walk in pieces side by side finds the very place and
// DC values a walk from the start finds, and libjpeg, handed a stream that begins there, decodes
// the file's own rows. Files of another kind are left to the decode from the start.
#include "fixtures.h"
#include "jpegwriter.h"

#include "platform/core/decodecancel.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/jpegheader.h"
#include "platform/pictures/jpegregion.h"
#include "platform/pictures/jpegresume.h"
#include "platform/pictures/jpegseek.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform;
using namespace picture_fixtures;

namespace {

// The sequential kinds, with libjpeg's standard tables and with tables made for the file (which
// lack the codes it does not use), and the sizes of their MCU.
const JpegKind Sequential[] = {
    JpegKinds[0],
    JpegKinds[1],
    JpegKinds[2],
    JpegKinds[3],
    JpegKinds[4],
    JpegKinds[5],
    {"4:2:0, own tables", 3, 2, 2, false, true},
    {"grey, own tables", 1, 1, 1, false, true},
};

const std::uint8_t* bytesOf(const QByteArray& b) {
    return reinterpret_cast<const std::uint8_t*>(b.constData());
}

// Where one MCU begins, walked in pieces pieces.
std::optional<jpeg::Mark> markOf(const jpeg::Layout& layout, const std::uint8_t* file,
                                 std::size_t size, std::int32_t target, int pieces) {
    const auto found = jpeg::findMcus(layout, file, size, {target}, pieces);
    return found ? std::optional<jpeg::Mark>(found->front()) : std::nullopt;
}

jpeg::Layout layoutOf(const QByteArray& file) {
    jpeg::Layout layout;
    EXPECT_EQ(jpeg::readLayout(file, layout), jpeg::HeaderRead::Layout);
    return layout;
}

// A valid greyscale baseline JPEG of 80 x 65496 whose every block adds 32767 to the DC value
// (and has no other coefficient): the sum passes the range of an int after 65538 blocks, of the
// 81870 the file has, as libjpeg's own sum does. Written bit by bit: no encoder writes such data.
QByteArray everRisingDcJpeg() {
    const auto segment = [](std::uint8_t marker, const QByteArray& body) {
        const auto length = std::uint16_t(body.size() + 2);
        return QByteArray{"\xFF"} + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
    };
    QByteArray file("\xFF\xD8", 2);
    file += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1')); // every step 1
    file += segment(0xC0, QByteArray("\x08\xFF\xD8\x00\x50\x01\x01\x11\x00", 9));
    // DC sizes 0 to 14 in codes of 4 bits, 15 in 11110; the end of a block 00 and two AC values.
    QByteArray dc(1, '\0');
    dc += QByteArray("\0\0\0\x0F\x01\0\0\0\0\0\0\0\0\0\0\0", 16);
    for (char v = 0; v <= 15; ++v)
        dc += v;
    file += segment(0xC4, dc);
    file += segment(0xC4, QByteArray("\x10\0\x01\x02\0\0\0\0\0\0\0\0\0\0\0\0\0"
                                     "\x00\x01\x02",
                                     20));
    file += segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    std::uint32_t pending = 0;
    int count = 0;
    const auto put = [&](std::uint32_t bits, int n) {
        for (int i = n - 1; i >= 0; --i) {
            pending = pending << 1 | ((bits >> i) & 1);
            if (++count == 8) {
                file += char(pending);
                if (pending == 0xFF)
                    file += '\0';
                pending = 0;
                count = 0;
            }
        }
    };
    for (int block = 0; block < 10 * (65496 / 8); ++block) {
        put(0b11110, 5); // size 15
        put(0x7FFF, 15); // +32767
        put(0b00, 2);    // the end of the block
    }
    if (count != 0)
        put(0xFF, 8 - count); // the last byte filled with ones
    return file + QByteArray("\xFF\xD9", 2);
}

TEST(JpegResume, DcValuesPastTheRangeOfAnIntWrapAsLibjpegs) {
    const QByteArray file = everRisingDcJpeg();
    const jpeg::Layout layout = layoutOf(file);
    ASSERT_EQ(layout.mcusPerRow, 10);
    ASSERT_EQ(layout.mcuRows, 8187);
    const QImage whole = QImage::fromData(file);
    ASSERT_EQ(whole.size(), QSize(80, 65496));
    // MCUs before, at and well past the wrap: the walk alone and in pieces find the same place,
    // and the DC value the wrapped sum gives.
    const std::vector<std::int32_t> targets{65537, 65538, 70000, 81869};
    const auto alone = jpeg::findMcus(layout, bytesOf(file), std::size_t(file.size()), targets, 1);
    const auto side = jpeg::findMcus(layout, bytesOf(file), std::size_t(file.size()), targets, 7);
    ASSERT_TRUE(alone && side);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        EXPECT_EQ((*side)[k].bit, (*alone)[k].bit) << "MCU " << targets[k];
        EXPECT_EQ((*side)[k].mcu, targets[k]);
        for (const auto& found : {*alone, *side})
            EXPECT_EQ(found[k].dc[0],
                      std::int32_t(std::uint32_t(32767) * std::uint32_t(targets[k])))
                << "MCU " << targets[k];
    }
    // Parts resumed at rows past the wrap have the pixels of the whole decode.
    for (const QRect part : {QRect(0, 56000, 80, 9496), QRect(13, 65000, 31, 7)}) {
        QBuffer buffer;
        buffer.setData(file);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const QImage got = decodeJpegRegionInBands(buffer, whole.size(), part);
        ASSERT_EQ(got.size(), part.size()) << part.y();
        EXPECT_EQ(maxChannelDifference(got, whole.copy(part)), 0) << part.y();
    }
}

TEST(JpegResume, TheWalkInPiecesFindsWhatTheWalkAloneFinds) {
    for (const JpegKind& kind : Sequential) {
        const QByteArray file = writtenJpeg(kind, QSize(643, 411));
        const jpeg::Layout layout = layoutOf(file);
        const std::int32_t last = layout.mcusPerRow * layout.mcuRows - 1;
        const auto start = markOf(layout, bytesOf(file), std::size_t(file.size()), 0, 1);
        ASSERT_TRUE(start) << kind.name;
        EXPECT_EQ(start->bit, std::uint64_t(layout.dataStart) * 8) << kind.name;
        for (const std::int32_t target : {1, layout.mcusPerRow, last / 2 + 3, last}) {
            const auto alone = markOf(layout, bytesOf(file), std::size_t(file.size()), target, 1);
            ASSERT_TRUE(alone) << kind.name << " MCU " << target;
            EXPECT_EQ(alone->mcu, target);
            EXPECT_GT(alone->bit, start->bit);
            // Pieces of a few hundred bytes each: many walkers that must fall into step.
            for (const int pieces : {2, 7, 64, 200}) {
                const auto side =
                    markOf(layout, bytesOf(file), std::size_t(file.size()), target, pieces);
                ASSERT_TRUE(side) << kind.name << " MCU " << target << ", " << pieces << " pieces";
                EXPECT_EQ(side->bit, alone->bit) << kind.name << " MCU " << target;
                EXPECT_EQ(side->mcu, target);
                EXPECT_EQ(side->dc, alone->dc) << kind.name << " MCU " << target;
            }
        }
        // The bytes held end before the MCU: nothing, however many pieces.
        for (const int pieces : {1, 8})
            EXPECT_FALSE(markOf(layout, bytesOf(file), std::size_t(file.size() / 2), last, pieces))
                << kind.name;
    }
}

TEST(JpegResume, AStreamResumedAtARowDecodesTheFileRows) {
    for (const JpegKind& kind : Sequential) {
        const QByteArray file = writtenJpeg(kind, QSize(643, 411));
        const jpeg::Layout layout = layoutOf(file);
        const QImage whole = QImage::fromData(file);
        ASSERT_FALSE(whole.isNull()) << kind.name;
        for (const int row : {1, 2, layout.mcuRows / 2, layout.mcuRows - 2}) {
            const auto mark =
                markOf(layout, bytesOf(file), std::size_t(file.size()), row * layout.mcusPerRow, 5);
            ASSERT_TRUE(mark) << kind.name;
            const auto resumed = jpeg::resumeAtRow(layout, file.left(layout.dataStart), *mark,
                                                   bytesOf(file)[mark->bit / 8], row);
            ASSERT_TRUE(resumed) << kind.name << " row " << row;
            const QImage part = QImage::fromData(resumed->head + file.mid(resumed->continueFrom));
            const int shift = (row - 1) * layout.mcuHeight;
            ASSERT_EQ(part.size(), QSize(643, 411 - shift)) << kind.name << " row " << row;
            // Every row below the file's first one in the stream is the file's.
            const int from = (row + 1) * layout.mcuHeight;
            const QRect rows(0, from, 643, 411 - from);
            EXPECT_EQ(maxChannelDifference(part.copy(rows.translated(0, -shift)), whole.copy(rows)),
                      0)
                << kind.name << " row " << row;
        }
    }
}

// The made-up row of a greyscale file three blocks wide with libjpeg's standard tables, whose
// row 1 begins at bit 5 of its byte with the DC value at 700: the first block's difference +700
// (size 10), one AC coefficient of 3 bits in it so that the row ends 5 bits into a byte, the
// other two blocks flat; then the low 3 bits of the file's byte, and the file's bytes after it.
TEST(JpegResume, TheMadeUpRowTakesTheDcValueAndEndsOnTheFilesBit) {
    const QByteArray file = writtenJpeg(JpegKinds[4], QSize(24, 32));
    const jpeg::Layout layout = layoutOf(file);
    ASSERT_EQ(layout.mcusPerRow, 3);
    const QByteArray header = file.left(layout.dataStart);
    jpeg::Mark mark;
    mark.bit = std::uint64_t(layout.dataStart + 40) * 8 + 5;
    mark.mcu = 3;
    mark.dc[0] = 700;
    for (const auto& [byte, next] : {std::pair{0x6B, 41}, std::pair{0xFF, 42}}) {
        const auto resumed = jpeg::resumeAtRow(layout, header, mark, std::uint8_t(byte), 1);
        ASSERT_TRUE(resumed);
        const QByteArray head = jpeg::withHeight(layout, header, 8 + 32 - 8);
        const char last = char(0b01010000 | (byte & 7));
        EXPECT_EQ(resumed->head, head + QByteArray("\xFE\xAF\x0D\x14", 4) + last);
        EXPECT_EQ(resumed->continueFrom, layout.dataStart + next);
    }
}

TEST(JpegResume, OnlySequentialFilesAreResumed) {
    jpeg::Layout layout;
    const JpegKind restarts{"restarts", 3, 2, 2, false, false, 0, 7};
    const QByteArray baseline = writtenJpeg(JpegKinds[0]);
    const qsizetype scan = baseline.indexOf(QByteArray("\xFF\xDA", 2));
    struct Case {
        const char* name;
        QByteArray bytes;
        jpeg::HeaderRead read;
    };
    // The scan naming the first two components the other way round.
    QByteArray swapped = baseline;
    std::swap(swapped[scan + 5], swapped[scan + 7]);
    const Case cases[] = {
        {"baseline", baseline, jpeg::HeaderRead::Layout},
        {"components out of the frame's order", swapped, jpeg::HeaderRead::Other},
        {"progressive", writtenJpeg(JpegKinds[6]), jpeg::HeaderRead::Other},
        {"restart markers", writtenJpeg(restarts), jpeg::HeaderRead::Layout},
        {"cut before its scan", baseline.left(scan + 3), jpeg::HeaderRead::NeedMore},
        {"not a JPEG", QByteArray("GIF89a.........."), jpeg::HeaderRead::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jpeg::readLayout(c.bytes, layout), c.read) << c.name;
    ASSERT_EQ(jpeg::readLayout(writtenJpeg(restarts), layout), jpeg::HeaderRead::Layout);
    EXPECT_EQ(layout.restartInterval, 7);
}

// Bands of parts of a picture of 900 rows, with and without restart markers (every MCU row, every
// second, every 5 and every 7 MCUs, so that most rows begin inside an interval).
TEST(JpegBands, APartDecodedInBandsHasThePixelsOfTheWholeDecodeCut) {
    std::vector<JpegKind> kinds(std::begin(Sequential), std::end(Sequential));
    kinds.push_back({"4:2:0, a restart each row", 3, 2, 2, false, false, 1});
    kinds.push_back({"4:4:4, a restart every 2 rows", 3, 1, 1, false, false, 2});
    kinds.push_back({"4:2:0, a restart every 5 MCUs", 3, 2, 2, false, false, 0, 5});
    kinds.push_back({"grey, a restart every 7 MCUs", 1, 1, 1, false, false, 0, 7});
    const QSize stored(643, 900);
    for (const JpegKind& kind : kinds) {
        const QByteArray file = writtenJpeg(kind, stored);
        const QImage whole = QImage::fromData(file);
        ASSERT_EQ(whole.size(), stored) << kind.name;
        for (const QRect part :
             {QRect(0, 100, 643, 700), QRect(5, 33, 100, 17), QRect(600, 850, 43, 50),
              QRect(0, 899, 643, 1), QRect(17, 401, 311, 498)}) {
            QBuffer buffer;
            buffer.setData(file);
            ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
            QImage got = decodeJpegRegionInBands(buffer, stored, part);
            ASSERT_EQ(got.size(), part.size())
                << kind.name << " part " << part.x() << "," << part.y();
            if (kind.components == 4)
                got = inksAsQtShowsThem(got);
            EXPECT_EQ(maxChannelDifference(got, whole.copy(part)), 0)
                << kind.name << " part " << part.x() << "," << part.y();
        }
    }
}

TEST(JpegBands, AMissingRestartMarkerIsLeftToTheDecodeFromTheStart) {
    const QSize stored(643, 900);
    QByteArray file = writtenJpeg({"restarts", 3, 2, 2, false, false, 1}, stored);
    // The fifth marker made another: the intervals after it are no longer where the count says.
    int seen = 0;
    for (qsizetype i = file.indexOf(QByteArray("\xFF\xDA", 2)); i + 1 < file.size(); ++i)
        if (uchar(file[i]) == 0xFF && uchar(file[i + 1]) >= 0xD0 && uchar(file[i + 1]) <= 0xD7 &&
            ++seen == 5) {
            file[i + 1] = char(0xD6);
            break;
        }
    ASSERT_EQ(seen, 5);
    QBuffer buffer;
    buffer.setData(file);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(decodeJpegRegionInBands(buffer, stored, QRect(0, 400, 643, 400)).isNull());
}

class JpegResumedRegion : public ::testing::Test {
protected:
    void SetUp() override { DecodeCache::instance().clear(); }
    void TearDown() override { DecodeCache::instance().clear(); }
    testing_support::TempFolder temp;
};

// Pictures big enough that the rows above a part low in them are walked side by side; a tall part
// is decoded in bands side by side.
TEST_F(JpegResumedRegion, APartLowInABigPictureHasThePixelsOfTheWholeDecodeCut) {
    const QSize stored(1600, 1200);
    for (const JpegKind& kind : {Sequential[0], Sequential[1], Sequential[5], Sequential[6]})
        for (const int orientation : {1, 6}) {
            QByteArray file = writtenJpeg(kind, stored);
            ASSERT_GT(file.size(), 768 * 1024) << kind.name;
            if (orientation != 1)
                file = withExifOrientation(file, orientation);
            const PictureRef picture =
                loadPictureFromHost(QFile::encodeName(temp.write(QStringLiteral("b.jpg"), file)));
            ASSERT_TRUE(picture);
            const QSize natural = picture->naturalPixels();
            const QImage whole = picture->imageAt(natural);
            const int w = natural.width();
            const int h = natural.height();
            for (const QRect part : {QRect(0, h - 1, w, 1), QRect(333, h * 3 / 4 + 5, 517, 211),
                                     QRect(w - 1, h - 1, 1, 1), QRect(7, h - 50, 100, 50),
                                     QRect(w / 2 - 61, h / 2 - 27, 300, 200),
                                     QRect(3, h / 3 + 1, w - 5, h * 2 / 3 - 2)}) {
                const QImage got = picture->regionAt(natural, part);
                ASSERT_EQ(got.size(), part.size()) << kind.name;
                EXPECT_EQ(maxChannelDifference(got, whole.copy(part)), 0)
                    << kind.name << " orientation " << orientation << " part " << part.x() << ","
                    << part.y();
            }
            DecodeCache::instance().clear();
        }
}

TEST_F(JpegResumedRegion, ABrokenOrCancelledBigFileGivesWhatTheDecodeFromTheStartGives) {
    const QSize stored(1600, 1200);
    const QByteArray file = writtenJpeg(Sequential[1], stored);
    QByteArray scrambled = file;
    for (qsizetype i = scrambled.size() / 5; i < scrambled.size() / 3; i += 5)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    const QRect part(100, 1000, 300, 150);
    for (const QByteArray& bytes : {scrambled, file.left(file.size() * 3 / 4)}) {
        QBuffer buffer;
        buffer.setData(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const QImage got = decodeJpegRegion(buffer, stored, part, 0);
        // The same part as the decode that walks the rows from the start makes of the same bytes
        // (a device that stands past its start is decoded so).
        QBuffer after;
        after.setData(QByteArray(1, 'x') + bytes);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly) && after.seek(1));
        const QImage expected = decodeJpegRegion(after, stored, part, 0);
        ASSERT_EQ(got.size(), part.size());
        ASSERT_EQ(expected.size(), part.size());
        EXPECT_EQ(maxChannelDifference(got, expected), 0);
    }
    std::atomic<bool> cancelled{true};
    const decodecancel::Scope scope(cancelled);
    QBuffer buffer;
    buffer.setData(file);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(decodeJpegRegion(buffer, stored, part, 0).isNull());
}

} // namespace
