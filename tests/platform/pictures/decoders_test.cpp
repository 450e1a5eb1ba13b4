// Our BMP and GIF decoders, kind by kind: each decodes its fixture exactly at the picture's size,
// and its thumbnail (scaled while decoding) is what a good downscale of that decode looks like.
#include "fixtures.h"

#include "platform/files/hostfile.h"
#include "platform/pictures/bmpdecoder.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

using namespace platform;
using namespace picture_fixtures;

namespace {

// The mean difference of one channel between two images of one size (255 when they differ).
double meanChannelDifference(const QImage& a, const QImage& b) {
    // Answers with the largest possible difference, so that a missing or wrongly sized image fails
    // every limit and no pixel is read outside an image.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // Premultiplied, so that the colour hidden in a fully transparent pixel counts for nothing.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    // The sum covers four channels a pixel. A difference of 4 in red alone, at every pixel, comes
    // out as a mean of 1.
    return sum / (4.0 * x.width() * x.height());
}

// Each target pixel the average of the 2 x 2 source pixels it covers.
QImage halved(const QImage& image) {
    // Averaging premultiplied values weighs each colour by its opacity. Otherwise the unseen
    // colour of transparent pixels would bleed into the result.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Integer division drops an odd last row or column, while dividing a QSize rounds, making 2.5
    // into 3. The fixtures need even sides for this image to have the size that expectDecodes asks
    // for.
    QImage out(src.width() / 2, src.height() / 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[4] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = src.pixel(2 * x + dx, 2 * y + dy);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    sum[3] += qAlpha(p);
                }
            // Adding 2 before dividing by 4 rounds to the nearest value: a sum of 9 gives 2 and a
            // sum of 10 gives 3. In this format pixel and setPixel pass the stored, premultiplied
            // values unchanged.
            out.setPixel(
                x, y,
                qRgba((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, (sum[3] + 2) / 4));
        }
    return out;
}

// Loads the file and checks its full decode against expected exactly, its half-size thumbnail
// against the 2 x 2 average of expected, and a thumbnail of another scale against Qt's smooth
// downscale of expected.
void expectDecodes(const QByteArray& bytes, const QImage& expected) {
    testing_support::TempFolder temp;
    const QByteArray path = QFile::encodeName(temp.write(QStringLiteral("f.img"), bytes));
    const QSize half = expected.size() / 2;
    const PictureRef picture = loadPictureFromHost(path, 0, 0, half);
    // An ASSERT leaves only this helper, not the test that called it. That is enough here, because
    // the callers do nothing after it.
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->naturalPixels(), expected.size());
    // Compared premultiplied: a transparent pixel is transparent whatever colour it holds.
    const auto premultiplied = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    EXPECT_EQ(maxChannelDifference(premultiplied(picture->imageAt(expected.size())),
                                   premultiplied(expected)),
              0);
    // One step of tolerance, because the decoder may round its averages differently from halved.
    EXPECT_LE(maxChannelDifference(picture->imageAt(half), halved(expected)), 1);
    // Five twelfths is not a whole-number reduction: a width of 48 becomes 20, so each target
    // pixel covers 2.4 source pixels and some are shared between neighbours.
    const QSize odd = fitWithin(expected.size(), expected.size() * 5 / 12);
    const QImage scaled = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(odd, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Two good filters weigh shared pixels differently, so the comparison takes the mean over the
    // image with a looser limit. A shifted or badly sampled picture would still go well past it.
    EXPECT_LE(meanChannelDifference(picture->imageAt(odd), scaled), 6);
}

// The pattern's rows at bits a pixel, index(x, y) giving each, padded to 32 bits, bottom-up or
// top-down.
QByteArray packed(int bits, const std::function<quint32(int, int)>& value, bool topDown = false) {
    QByteArray out;
    for (int i = 0; i < PatternHeight; ++i) {
        // A bitmap stores its bottom row first unless its height is negative, so topDown has to go
        // together with a negative height in the call of bmpFile.
        const int y = topDown ? i : PatternHeight - 1 - i;
        QByteArray row;
        quint32 acc = 0;
        int n = 0;
        for (int x = 0; x < PatternWidth; ++x) {
            const quint32 v = value(x, y);
            if (bits >= 8) {
                // Whole bytes go out lowest first, as the format is little-endian: the 16-bit
                // value 0xF800 is written as 00 F8.
                for (int k = 0; k < bits / 8; ++k)
                    row += char((v >> (8 * k)) & 0xFF);
                continue;
            }
            // The leftmost pixel ends up in the highest bits: the 4-bit values 2 and 3 give the
            // byte 0x23. The value must fit in its bits, and the bits must divide 8, or n would
            // step over 8 and the byte would never be written.
            acc = acc << bits | v;
            n += bits;
            if (n == 8) {
                row += char(acc);
                acc = 0;
                n = 0;
            }
        }
        // Moves an unfinished byte's pixels to its high end. Three 1-bit pixels 1, 0, 1 give 0xA0.
        if (n > 0)
            row += char(acc << (8 - n));
        // Each row takes a multiple of four bytes, so 5 bytes of pixels are followed by 3 of
        // padding. Without it every later row would be read from the wrong place.
        while (row.size() % 4)
            row += char(0);
        out += row;
    }
    return out;
}

quint32 index(int x, int y) {
    return quint32(patternIndex(x, y));
}

QRgb colour(int x, int y) {
    return palette().at(patternIndex(x, y));
}

// The pattern drawn with each pixel's colour from colourAt.
QImage drawn(const std::function<QRgb(int, int)>& colourAt, bool alpha = false) {
    // RGB32 makes each pixel opaque whatever colourAt returns. Only a case that tests transparency
    // asks for the format that keeps the alpha.
    QImage image(PatternWidth, PatternHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < PatternHeight; ++y)
        for (int x = 0; x < PatternWidth; ++x)
            image.setPixel(x, y, colourAt(x, y));
    return image;
}

// A bitmap with a 108-byte header whose bit fields give red, green, blue and alpha masks.
QByteArray bmpV4(int bitCount, const quint32 (&masks)[4], const QByteArray& pixels) {
    QByteArray info(108, '\0');
    qToLittleEndian<quint32>(108, info.data());
    qToLittleEndian<qint32>(PatternWidth, info.data() + 4);
    qToLittleEndian<qint32>(PatternHeight, info.data() + 8);
    qToLittleEndian<quint16>(1, info.data() + 12);
    qToLittleEndian<quint16>(quint16(bitCount), info.data() + 14);
    // Compression 3 means bit fields. In a header of this length the four masks are part of it, at
    // bytes 40, 44, 48 and 52, so no palette or mask table follows it.
    qToLittleEndian<quint32>(3, info.data() + 16);
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint32>(masks[i], info.data() + 40 + 4 * i);
    QByteArray file("BM");
    // The rest of the 14-byte file header after "BM": the file's size, four reserved bytes left at
    // zero, and the offset of the pixels, 14 + 108 = 122.
    QByteArray size(12, '\0');
    qToLittleEndian<quint32>(quint32(14 + 108 + pixels.size()), size.data());
    qToLittleEndian<quint32>(14 + 108, size.data() + 8);
    return file + size + info + pixels;
}

// The masks as a 40-byte header's bit fields take them, in place of its palette.
QList<QRgb> masks(quint32 red, quint32 green, quint32 blue) {
    return {red, green, blue};
}

quint32 as555(QRgb c) {
    // Keeps the top five bits of each channel. The case expects the full colours back exactly, so
    // the palette needs values that survive this, as 255 does: it becomes 31, the largest 5-bit
    // value, which widens to 255 again.
    return quint32(qRed(c) >> 3) << 10 | quint32(qGreen(c) >> 3) << 5 | quint32(qBlue(c) >> 3);
}
// Green has six bits here, so 255 becomes 63, and red moves up one place to make room.
quint32 as565(QRgb c) {
    return quint32(qRed(c) >> 3) << 11 | quint32(qGreen(c) >> 2) << 5 | quint32(qBlue(c) >> 3);
}
// Runs from 0 in the first column to 255 in the last, so one picture holds fully transparent,
// partly transparent and opaque pixels.
int alphaAt(int x) {
    return x * 255 / (PatternWidth - 1);
}

// The file and the picture are functions, so that they are built when the test runs and not while
// the program's globals are being set up.
struct DecoderCase {
    const char* name;
    std::function<QByteArray()> file;
    std::function<QImage()> expected;
};

std::ostream& operator<<(std::ostream& os, const DecoderCase& c) {
    return os << c.name;
}

class BmpKinds : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(BmpKinds, DecodeExactlyAndScaleAsAGoodDownscale) {
    expectDecodes(GetParam().file(), GetParam().expected());
}

// RLE4 codes: a run of 10 of colour 1 on the bottom row, a delta 5 right and 2 up, a run of 8
// alternating colours 2 and 3, the end of the bitmap; everything else is skipped.
QByteArray rle4Deltas() {
    // The first run ends at column 10, the delta moves to column 15 two rows higher, and the byte
    // 0x23 then alternates from its high half, so column 15 gets colour 2 and column 16 colour 3.
    // The length is given because the codes contain zero bytes.
    return QByteArray("\x0A\x11\x00\x02\x05\x02\x08\x23\x00\x01", 10);
}
// Rows count from the top here, so two rows above the bottom is PatternHeight - 3. Pixels the
// codes skip are plain black, not the palette's entry 0.
QImage rle4DeltasImage() {
    return drawn([](int x, int y) {
        if (y == PatternHeight - 1 && x < 10)
            return palette().at(1);
        if (y == PatternHeight - 3 && x >= 15 && x < 23)
            return palette().at(x % 2 ? 2 : 3);
        return qRgb(0, 0, 0);
    });
}

const DecoderCase bmpCases[] = {
    {"OneBit",
     [] {
         // The file's palette has just two entries, taken from places 1 and 2 of the pattern's
         // palette. Bit 0 therefore means entry 1 there, which is why the expected picture adds 1.
         return bmpFile(PatternWidth, PatternHeight, 1, 0, {palette().at(1), palette().at(2)},
                        packed(1, [](int x, int y) { return index(x, y) & 1; }));
     },
     [] { return drawn([](int x, int y) { return palette().at(1 + (index(x, y) & 1)); }); }},
    {"FourBit",
     [] { return bmpFile(PatternWidth, PatternHeight, 4, 0, palette(), packed(4, index)); },
     [] { return drawn(colour); }},
    {"FourBitTopDown",
     [] { return bmpFile(PatternWidth, -PatternHeight, 4, 0, palette(), packed(4, index, true)); },
     [] { return drawn(colour); }},
    {"FourBitPaletteShorterThanIndices",
     [] {
         // Only three colours are stored, so the indices from 3 up have no entry and must decode
         // as black.
         return bmpFile(PatternWidth, PatternHeight, 4, 0, palette().mid(0, 3), packed(4, index));
     },
     [] {
         return drawn([](int x, int y) { return index(x, y) < 3 ? colour(x, y) : qRgb(0, 0, 0); });
     }},
    {"EightBitTopDown",
     [] { return bmpFile(PatternWidth, -PatternHeight, 8, 0, palette(), packed(8, index, true)); },
     [] { return drawn(colour); }},
    {"Os2EightBit",
     [] { return bmpFile(PatternWidth, PatternHeight, 8, 0, palette(), packed(8, index), true); },
     [] { return drawn(colour); }},
    {"Os2PaletteEndsWhereThePixelsBegin",
     [] {
         // The short OS/2 header has no field for the number of colours. Only the offset of the
         // pixels shows that the palette stops after two entries; a decoder assuming 256 would
         // take pixel bytes for colours.
         return bmpFile(PatternWidth, PatternHeight, 8, 0, palette().mid(0, 2), packed(8, index),
                        true);
     },
     [] {
         return drawn([](int x, int y) { return index(x, y) < 2 ? colour(x, y) : qRgb(0, 0, 0); });
     }},
    {"SixteenBit555",
     [] {
         return bmpFile(PatternWidth, PatternHeight, 16, 0, {},
                        packed(16, [](int x, int y) { return as555(colour(x, y)); }));
     },
     [] { return drawn(colour); }},
    {"SixteenBitFields565",
     [] {
         return bmpFile(PatternWidth, PatternHeight, 16, 3, masks(0xF800, 0x07E0, 0x001F),
                        packed(16, [](int x, int y) { return as565(colour(x, y)); }));
     },
     [] { return drawn(colour); }},
    {"ThirtyTwoBitIgnoresItsFourthByte",
     [] {
         // The fourth byte is written as zero. Taken for alpha it would make the whole picture
         // transparent, while the expected one is opaque.
         return bmpFile(PatternWidth, PatternHeight, 32, 0, {},
                        packed(32, [](int x, int y) { return colour(x, y) & 0x00FFFFFF; }));
     },
     [] { return drawn(colour); }},
    {"ThirtyTwoBitFieldsWithAlpha",
     [] {
         return bmpV4(32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                      packed(32, [](int x, int y) {
                          return (colour(x, y) & 0x00FFFFFF) | quint32(alphaAt(x)) << 24;
                      }));
     },
     [] {
         return drawn(
             [](int x, int y) { return (colour(x, y) & 0x00FFFFFF) | quint32(alphaAt(x)) << 24; },
             true);
     }},
    {"Rle4Deltas",
     [] { return bmpFile(PatternWidth, PatternHeight, 4, 2, palette(), rle4Deltas()); },
     rle4DeltasImage},
    {"Rle8EndsAfterItsFirstRow",
     [] {
         // 0x30 is a run of 48 pixels of colour 2, which fills the bottom row, and then the bitmap
         // ends. The rows above are never written and must be black, not left undefined.
         return bmpFile(PatternWidth, PatternHeight, 8, 1, palette(),
                        QByteArray("\x30\x02\x00\x01", 4));
     },
     [] {
         return drawn(
             [](int, int y) { return y == PatternHeight - 1 ? palette().at(2) : qRgb(0, 0, 0); });
     }},
};

INSTANTIATE_TEST_SUITE_P(Decoders, BmpKinds, ::testing::ValuesIn(bmpCases),
                         [](const auto& row) { return std::string(row.param.name); });

// RLE8 codes that run past a row's end: the bottom row ended at once; on the next a delta 20
// right and a run of 40 of colour 2 (to x = 59 of 48); on the next a delta 44 right and six
// literal indices (to x = 49); the end of the bitmap. The loader refuses such a file, but the
// decoder, which a damaged file may reach by another way, drops what passes a row's end and never
// carries it into the row after it in memory, whether at full size or scaled.
TEST(BmpDecoderRows, RleCodesPastTheirRowsEndAreDropped) {
    const QByteArray codes("\x00\x00"
                           "\x00\x02\x14\x00\x28\x02\x00\x00"
                           "\x00\x02\x2C\x00\x00\x06\x01\x03\x01\x03\x01\x03"
                           "\x00\x01",
                           24);
    const QImage expected = drawn([](int x, int y) {
        if (y == PatternHeight - 2 && x >= 20)
            return palette().at(2);
        if (y == PatternHeight - 3 && x >= 44)
            return palette().at(x % 2 ? 3 : 1);
        return qRgb(0, 0, 0);
    });
    testing_support::TempFolder temp;
    const HostFile file(QFile::encodeName(temp.write(
        QStringLiteral("over.rle"), bmpFile(PatternWidth, PatternHeight, 8, 1, palette(), codes))));
    const BmpDecoder decoder(file);
    ASSERT_TRUE(decoder.isValid());
    EXPECT_EQ(maxChannelDifference(decoder.decode(expected.size()), expected), 0);
    EXPECT_LE(maxChannelDifference(decoder.decode(expected.size() / 2), halved(expected)), 1);
}

// GIFs: Qt's decoder of the first frame is the reference where it is right.
QList<int> noise(int n, int colours, quint32 seed = 7) {
    // A small generator with a fixed seed, so each run tests the same file. Unsigned arithmetic
    // wraps at 32 bits by definition, and the value is taken from the upper half because the low
    // bits of such a generator repeat quickly.
    QList<int> out;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        out << int((seed >> 16) % quint32(colours));
    }
    return out;
}

// Spreads the channels so that neighbouring entries differ clearly: entry 1 is 37, 244, 101. From
// entry 24 on the green value is negative, and qRgb keeps its low eight bits, so -9 becomes 247.
QList<QRgb> colours(int n) {
    QList<QRgb> out;
    for (int i = 0; i < n; ++i)
        out << qRgb((i * 37) % 256, (255 - i * 11) % 256, (i * 101) % 256);
    return out;
}

// Gives a null image when Qt can't read the file, which the caller checks before comparing
// anything with it.
QImage qtDecode(const QByteArray& bytes) {
    testing_support::TempFolder temp;
    QImageReader reader(temp.write(QStringLiteral("q.gif"), bytes), "gif");
    return reader.read();
}

struct GifCase {
    const char* name;
    std::function<GifFixture()> gif;
    /// The picture expected; Qt's decode when null.
    std::function<QImage(const GifFixture&)> expected;
};

std::ostream& operator<<(std::ostream& os, const GifCase& c) {
    return os << c.name;
}

class GifKinds : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifKinds, DecodeExactlyAndScaleAsAGoodDownscale) {
    const GifFixture gif = GetParam().gif();
    const QByteArray bytes = gifFile(gif);
    const QImage expected = GetParam().expected ? GetParam().expected(gif) : qtDecode(bytes);
    ASSERT_FALSE(expected.isNull());
    expectDecodes(bytes, expected);
}

GifFixture noisy(QSize size, int colourCount, int codeSize) {
    GifFixture s =
        gifFixture(size, noise(size.width() * size.height(), colourCount), colours(colourCount));
    s.minimumCodeSize = codeSize;
    return s;
}

// The image drawn on its screen: outside it, and past the data's end, black or transparent.
QImage onScreen(const GifFixture& s, int rowsDecoded) {
    const QList<QRgb>& pal = s.local.isEmpty() ? s.global : s.local;
    QImage image(s.screen, QImage::Format_ARGB32);
    image.fill(s.transparent >= 0 ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
    for (int y = 0; y < std::min(rowsDecoded, s.frame.height()); ++y)
        for (int x = 0; x < s.frame.width(); ++x) {
            const int i = s.indices.at(y * s.frame.width() + x);
            image.setPixel(s.frame.x() + x, s.frame.y() + y,
                           i == s.transparent ? qRgba(0, 0, 0, 0)
                           : i < pal.size()   ? pal.at(i)
                                              : qRgb(0, 0, 0));
        }
    return image;
}

const GifCase gifCases[] = {
    // 20,000 pixels of noise: the codes grow to 12 bits and the table is cleared when full.
    {"CodesGrowAndTheTableIsCleared", [] { return noisy(QSize(200, 100), 16, 4); }, nullptr},
    {"TwoHundredFiftySixColours", [] { return noisy(QSize(64, 48), 256, 8); }, nullptr},
    {"TwoColoursInCodesOfTwoBits", [] { return noisy(QSize(40, 30), 2, 2); }, nullptr},
    {"Interlaced",
     [] {
         GifFixture s = noisy(QSize(60, 44), 16, 4);
         s.interlaced = true;
         return s;
     },
     nullptr},
    {"LocalPaletteWithoutAGlobalOne",
     [] {
         GifFixture s = noisy(QSize(60, 40), 16, 4);
         s.local = s.global;
         s.global.clear();
         return s;
     },
     nullptr},
    {"LocalPaletteOverTheGlobalOne",
     [] {
         GifFixture s = noisy(QSize(60, 40), 16, 4);
         s.local = colours(32).mid(16);
         return s;
     },
     nullptr},
    {"TransparentColour",
     [] {
         GifFixture s = noisy(QSize(60, 40), 4, 2);
         s.transparent = 2;
         return s;
     },
     nullptr},
    {"PaletteShorterThanIndices",
     [] {
         GifFixture s = noisy(QSize(60, 40), 16, 4);
         s.global = colours(4);
         return s;
     },
     [](const GifFixture& s) { return onScreen(s, s.frame.height()); }},
    {"ImageSmallerThanItsScreen",
     [] {
         GifFixture s = noisy(QSize(20, 12), 4, 2);
         s.screen = QSize(48, 32);
         s.frame = QRect(10, 6, 20, 12);
         return s;
     },
     [](const GifFixture& s) { return onScreen(s, s.frame.height()); }},
    {"DataEndsEarly",
     [] {
         // Two colours in codes of 3 bits or more: 40 bytes hold the first rows only.
         GifFixture s = gifFixture(QSize(48, 32), QList<int>(48 * 32, 1), palette());
         s.indices = noise(48 * 32, 2);
         s.dataBytes = 40;
         return s;
     },
     nullptr},
};

// Each case's name becomes part of its test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Decoders, GifKinds, ::testing::ValuesIn(gifCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
