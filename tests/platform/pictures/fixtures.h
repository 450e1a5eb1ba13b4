#pragma once

// Picture files made at test time: every format the loader reads, built from one pattern of
// palette indices so that each decode can be compared pixel by pixel.

#include "platform/pictures/picture.h"
#include "platform/pictures/pictureloader.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

#include <functional>

namespace picture_fixtures {

/// The four colours of the pattern's palette.
const QList<QRgb>& palette();

/// A 48 x 32 pattern whose every part tells a fault apart: its left third is a run of colour 1
/// at the top and 3 at the bottom (rows upside down show), its middle third cycles 0 1 2 3
/// (pixel order), its right third alternates 2 and 3 (nibble order of RLE4).
constexpr int PatternWidth = 48;
constexpr int PatternHeight = 32;
int patternIndex(int x, int y);
/// The pattern in colours.
QImage patternImage();

/// An image of one colour.
QImage solidImage(QSize size, QColor colour);

/// The colour at the centre of a picture's display image for a box (its natural size fitted
/// within the box); invalid when the display image has another size. Inline: the fuzzer's seed
/// writer builds these fixtures without the picture library.
inline QColor displayCentre(const platform::Picture& picture, QSize box) {
    const QSize display = platform::fitWithin(picture.naturalPixels(), box);
    const QImage shown = picture.imageAt(display);
    if (shown.size() != display)
        return {};
    return shown.pixelColor(display.width() / 2, display.height() / 2);
}

/// Colours written through Qt's writer ("bmp", "jpeg").
QByteArray qtWritten(const QImage& image, const char* format, int quality = -1);

/// A BMP of any kind: the palette (BGRA, or BGR with the OS/2 header) and the pixel data given.
/// A negative height makes a top-down bitmap.
QByteArray bmpFile(int width, int height, int bitCount, quint32 compression,
                   const QList<QRgb>& colours, const QByteArray& pixels, bool os2Header = false);
/// The pattern as 24-bit rows, bottom-up or top-down.
QByteArray rows24(const QImage& image, bool topDown);
/// The pattern as 8-bit indices, bottom-up.
QByteArray rows8();
/// RLE8 codes that fill the bottom row with colour 1 and the top row with colour 2, skipping
/// every other pixel (an end of line, then a delta over 30 rows).
QByteArray rle8Skips();
/// The pattern in RLE8 and RLE4 codes: encoded runs, literal runs, end of line, end of bitmap.
QByteArray rle8Pattern();
QByteArray rle4Pattern();

/// The pattern as a GIF, its LZW data written as literal codes.
QByteArray gifPattern();

/// A GIF of one image, its indices LZW-compressed as an encoder does (the table grows to 12-bit
/// codes and is cleared when full).
struct GifFixture {
    QSize screen;
    QRect frame;             ///< where the image lies on the screen
    QList<int> indices;      ///< the image's, row by row in display order
    QList<QRgb> global;      ///< the global palette (none when empty)
    QList<QRgb> local;       ///< the image's own palette (none when empty)
    bool interlaced = false; ///< rows stored in the four passes
    int transparent = -1;    ///< the index a graphic control extension makes transparent
    int minimumCodeSize = 2; ///< LZW's; at least the bits of the largest index
    int dataBytes = -1;      ///< cut the LZW data to this many bytes (-1: keep it whole)
};
/// A GIF whose one image fills its screen, in the global palette.
GifFixture gifFixture(QSize size, const QList<int>& indices, const QList<QRgb>& global);
QByteArray gifFile(const GifFixture& gif);
/// LZW codes for indices, as a GIF stores them (without the sub-blocks).
QByteArray lzw(const QList<int>& indices, int minimumCodeSize);

/// A JPEG with an EXIF segment holding orientation tag value orientation.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

/// A CMYK JPEG's inks as the part decode keeps them (C, M, Y, K bytes in a Format_RGB32 image)
/// multiplied out as Qt's reader shows them: inverted inks, each times the black.
QImage inksAsQtShowsThem(const QImage& inks);

/// An ICC profile put in a JPEG as APP2 chunks of at most chunkBytes (0: as many as fit a
/// segment), in the order given (numbers from 1, all of them when empty); a number given twice
/// doubles its chunk, one left out leaves it missing.
QByteArray withIcc(const QByteArray& jpeg, const QByteArray& icc, int chunkBytes = 0,
                   QList<int> order = {});

/// The largest difference of one channel between two images of the same size (255 when their
/// sizes differ).
int maxChannelDifference(const QImage& a, const QImage& b);

/// Peak resident size of this process in kB, and a reset of it to the current size (false when
/// the kernel does not allow it).
qint64 peakResidentKb();
/// The resident size of this process in kB now.
qint64 residentKb();
bool resetPeakResident();

} // namespace picture_fixtures
