#include "bombs.h"

#include "data/icon_writer.h"
#include "platform/core/error.h"
#include "platform/pictures/pictureloader.h"
#include "support/error_of.h"
#include "support/tempfolder.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// An icon file whose first entry is a PNG claiming 2^31 - 1 pixels a side, beside a real 32 x 32
// image: the choice of the image must not be thrown by the claim (its distance from 32 x 32 once
// overflowed and won), and the real image loads.
TEST(HostileIcon, AHugeClaimedEntryDoesNotWinTheChoiceOfImage) {
    QImage real(32, 32, QImage::Format_ARGB32);
    real.fill(Qt::green);
    const QByteArray one = imagefiles::writeIconFile({{real, 32, {}}});
    // Two entries: the claim first, then the real one, whose data moves 16 bytes further.
    QByteArray bogus("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    bogus += QByteArray("\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF", 8);
    QByteArray file = one.left(6);
    qToLittleEndian<quint16>(2, file.data() + 4);
    const quint32 realOffset = qFromLittleEndian<quint32>(one.constData() + 6 + 12) + 16;
    const quint32 bogusOffset = realOffset + quint32(one.size() - 22);
    QByteArray entry(16, '\0');
    qToLittleEndian<quint32>(quint32(bogus.size()), entry.data() + 8);
    qToLittleEndian<quint32>(bogusOffset, entry.data() + 12);
    QByteArray realEntry = one.mid(6, 16);
    qToLittleEndian<quint32>(realOffset, realEntry.data() + 12);
    file += entry + realEntry + one.mid(22) + bogus;

    testing_support::TempFolder dir;
    const QString path = dir.write(QStringLiteral("claim.ico"), file);
    const platform::PictureRef picture = platform::loadPictureFromHost(path.toUtf8(), 3);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->naturalPixels(), QSize(32, 32));
    EXPECT_EQ(picture->imageAt(QSize(32, 32)).pixelColor(16, 16), QColor(Qt::green));
}

} // namespace

namespace {

// A bitmap header claiming 2^31 - 1 pixels a side at 32 bits: the check that the file holds the
// rows must not overflow (a sanitizer build reports it), and the file is refused.
TEST(HostileBitmap, AHugeClaimedSizeIsRefusedWithoutOverflow) {
    QByteArray bmp("BM", 2);
    bmp += QByteArray(12, '\0');
    QByteArray info(40, '\0');
    qToLittleEndian<quint32>(40, info.data());
    qToLittleEndian<qint32>(0x7FFFFFFF, info.data() + 4);
    qToLittleEndian<qint32>(0x7FFFFFFF, info.data() + 8);
    qToLittleEndian<quint16>(1, info.data() + 12);
    qToLittleEndian<quint16>(32, info.data() + 14);
    bmp += info + QByteArray(64, '\x55');
    qToLittleEndian<quint32>(quint32(bmp.size()), bmp.data() + 2);
    qToLittleEndian<quint32>(54, bmp.data() + 10);
    testing_support::TempFolder dir;
    const QString path = dir.write(QStringLiteral("claim.bmp"), bmp);
    try {
        platform::loadPictureFromHost(path.toUtf8());
        ADD_FAILURE() << "loaded";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 481);
    }
}

} // namespace

namespace {

// The pixel limit of 200 million pixels holds to the pixel: a picture whose header claims exactly
// that many loads, and one whose header claims more is refused (481) by the header's check, before
// anything is allocated for it. The pictures are the bombs that load at their claim (their
// compression can honestly make it), so that only the limit can refuse them.
struct PixelLimitCase {
    const char* bomb;
    QSize atTheLimit;
    QSize beyond; ///< the least the format's header can claim above the limit
    friend void PrintTo(const PixelLimitCase& c, std::ostream* os) { *os << c.bomb; }
};

class PixelLimit : public ::testing::TestWithParam<PixelLimitCase> {};

TEST_P(PixelLimit, AClaimAtTheLimitLoadsAndOneBeyondIsRefusedAtTheHeader) {
    const PixelLimitCase& c = GetParam();
    testing_support::TempFolder dir;
    auto load = [&](QSize claim) {
        const QList<picture_fixtures::Bomb> all = picture_fixtures::bombs(claim);
        const auto bomb = std::find_if(
            all.begin(), all.end(), [&](const auto& b) { return std::string(b.name) == c.bomb; });
        const QString path = dir.write(QString::fromLatin1(bomb->fileName), bomb->bytes);
        return platform::loadPictureFromHost(path.toUtf8(), 3);
    };
    const platform::PictureRef picture = load(c.atTheLimit);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->naturalPixels(), c.atTheLimit);
    EXPECT_EQ(errorOf([&] { load(c.beyond); }), 481);
}

// 20,000 x 10,000 is the limit; 3 x 66,666,667 is one pixel beyond it, and 6,913 x 28,931 three
// pixels beyond, the least that a GIF's sides of 16 bits can claim above it.
INSTANTIATE_TEST_SUITE_P(
    HostileHeader, PixelLimit,
    ::testing::Values(PixelLimitCase{"Rle8EndOfBitmapOnly", {20000, 10000}, {3, 66'666'667}},
                      PixelLimitCase{"Rle4EndOfBitmapOnly", {20000, 10000}, {3, 66'666'667}},
                      PixelLimitCase{"GifWithTinyLzwData", {20000, 10000}, {6913, 28931}}),
    [](const ::testing::TestParamInfo<PixelLimitCase>& param) {
        return std::string(param.param.bomb);
    });

} // namespace
