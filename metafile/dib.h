#pragma once

#include "metafile/byte_reader.h"

#include <QImage>
#include <QList>

#include <cstdint>

namespace platform::metafile {

/// The largest bitmap a metafile may make us allocate, in pixels (64 MiB at four bytes a pixel).
constexpr std::int64_t MaxBitmapPixels = 16 * 1024 * 1024;

struct Dib {
    QImage image;         ///< top row first; null when the bitmap could not be decoded
    bool bottomUp = true; ///< the rows were stored bottom row first (source origin at the bottom)
};

/// How a bitmap's colour table is read.
enum class DibColours {
    Rgb,            ///< entries are RGB quads (or triples in the old core header)
    PaletteIndices, ///< entries are 16-bit indices into the logical palette given
};

/// Decodes a device-independent bitmap from its info block (header, masks and colour table) and
/// its bits. Every size and count is checked against the bytes given; a bitmap larger than
/// MaxBitmapPixels, or one whose header makes no sense, gives a null image. Rows that the bits
/// do not cover stay transparent. withAlpha keeps the fourth byte of 32-bit pixels (for blending);
/// otherwise the pixels are opaque, as the blit operations read them.
Dib decodeDib(ByteReader info, ByteReader bits, DibColours colours = DibColours::Rgb,
              const QList<QRgb>& palette = {}, bool withAlpha = false);

/// The size of the info block that starts bytes (header, masks, colour table), 0 when it is not
/// a usable header. Packed bitmaps (info then bits) split here.
std::size_t dibInfoSize(ByteReader bytes, DibColours colours = DibColours::Rgb);

/// A packed bitmap: the info block immediately followed by the bits.
Dib decodePackedDib(ByteReader packed, DibColours colours = DibColours::Rgb,
                    const QList<QRgb>& palette = {});

/// The old device-dependent bitmap of 16-bit metafiles (type, width, height, bytes a row, planes,
/// bits a pixel; its bits, top row first, start at bitsOffset). Monochrome bits take foreground
/// for 0 and background for 1, as a monochrome bitmap blitted onto a colour device does.
/// An image file (PNG, JPEG, GIF, ...) held in a metafile, as ARGB; a null image when it cannot
/// be read or has more than MaxBitmapPixels.
QImage decodeEmbeddedFile(ByteReader bits);

QImage decodeBitmap16(ByteReader bytes, std::size_t bitsOffset, QRgb foreground, QRgb background);

} // namespace platform::metafile
