/*
 * Turns device-independent bitmaps and 16-bit bitmap records into QImage pixels. decodePackedDib
 * finds where the header and colour table end and passes both parts to decodeDib. There readHeader
 * checks the header and brings its forms to one Header, which sets the colour table and the choice
 * between an embedded file, run-length codes and plain rows. decodeBitmap16 reads a header of its
 * own and shares only the pixel limit. Refused input gives a null image, or a size of zero from
 * dibInfoSize.
 */
#include "metafile/dib.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <bit>

namespace platform::metafile {

namespace {

// These are the values stored in the header's compression field, so they cannot be renumbered.
enum Compression : std::uint32_t {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3,
    BiJpeg = 4,
    BiPng = 5,
    BiAlphaBitfields = 6,
};

// The header's facts in one form. Offsets and infoSize count bytes from the header's start, so in
// a packed bitmap the bits begin at infoSize.
struct Header {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // always positive here; bottomUp tells the order
    bool bottomUp = true;
    int bitCount = 0;
    std::uint32_t compression = BiRgb;
    // In the order red, green, blue, alpha; a zero mask means the channel is absent.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::size_t tableOffset = 0;
    std::size_t tableEntries = 0;
    std::size_t entrySize = 4;
    std::size_t infoSize = 0;
};

bool readHeader(ByteReader& r, DibColours colours, Header& h) {
    h.headerSize = r.u32(0);
    if (!r.ok())
        return false;
    std::uint32_t clrUsed = 0;
    // The short header has unsigned 16-bit sizes and no compression field, so the defaults stand:
    // plain rows, bottom row first.
    if (h.headerSize == 12) {
        h.width = r.u16(4);
        h.height = r.u16(6);
        h.bitCount = r.u16(10);
        h.entrySize = colours == DibColours::PaletteIndices ? 2 : 3;
    } else if (h.headerSize >= 40 && h.headerSize <= 1024) {
        h.width = r.i32(4);
        const std::int32_t height = r.i32(8);
        h.bottomUp = height >= 0;
        // Widened before the sign is turned, since -2^31 has no positive 32-bit counterpart.
        h.height = height >= 0 ? std::int64_t(height) : -std::int64_t(height);
        h.bitCount = r.u16(14);
        h.compression = r.u32(16);
        clrUsed = r.u32(32);
        h.entrySize = colours == DibColours::PaletteIndices ? 2 : 4;
    } else {
        return false;
    }
    // Bounding each side first keeps the product below within 2^40, so it cannot overflow.
    if (!r.ok() || h.width <= 0 || h.height <= 0 || h.width > (1 << 20) || h.height > (1 << 20))
        return false;
    if (h.width * h.height > MaxBitmapPixels)
        return false;
    std::size_t offset = h.headerSize;
    if (h.compression == BiBitfields || h.compression == BiAlphaBitfields) {
        const int n = h.compression == BiAlphaBitfields ? 4 : 3;
        // After a 40-byte header the masks follow it and push the colour table on, to byte 52 for
        // three masks. A longer header holds them inside itself from byte 40, so the table stays
        // put; one of 52 bytes has room for three, one of 56 for four.
        if (h.headerSize == 40) {
            for (int i = 0; i < n; ++i)
                h.masks[i] = r.u32(offset + 4 * std::size_t(i));
            offset += 4 * std::size_t(n);
        } else {
            for (int i = 0; i < 4 && 40 + 4 * std::size_t(i) + 4 <= h.headerSize; ++i)
                h.masks[i] = r.u32(40 + 4 * std::size_t(i));
        }
    }
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
        // Zero means a full table. A larger count than the pixels can name is cut: 300 at 4 bits
        // becomes 16.
        h.tableEntries = clrUsed == 0
                             ? (std::size_t(1) << h.bitCount)
                             : std::min<std::size_t>(clrUsed, std::size_t(1) << h.bitCount);
        break;
    case 0: // the bits are a JPEG or PNG file
    case 16:
    case 24:
    case 32:
        // A colour table may follow for palette devices; it only needs skipping.
        h.tableEntries = std::min<std::size_t>(clrUsed, 256);
        break;
    default:
        return false;
    }
    h.tableOffset = offset;
    // With a 40-byte header, 8 bits a pixel, no count given and 4-byte entries, this is 40 + 256 *
    // 4 = 1064.
    h.infoSize = offset + h.tableEntries * h.entrySize;
    return r.ok();
}

// For 8 bits a pixel or fewer the result has at least 2^bitCount entries, however short the data,
// so the decoders index it without a check. Deeper pixels get an empty table.
QList<QRgb> readTable(ByteReader& r, const Header& h, DibColours colours,
                      const QList<QRgb>& palette) {
    QList<QRgb> table;
    if (h.bitCount > 8)
        return table;
    table.reserve(qsizetype(h.tableEntries));
    for (std::size_t i = 0; i < h.tableEntries; ++i) {
        const std::size_t at = h.tableOffset + i * h.entrySize;
        if (!r.fits(at, 1, h.entrySize))
            break; // a short table: the missing entries read as black
        if (colours == DibColours::PaletteIndices) {
            const std::uint16_t index = r.u16(at);
            // An index past the palette turns into a grey made of its low byte.
            table.append(index < palette.size() ? palette[index] : qRgb(index, index, index));
        } else {
            // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored.
            table.append(qRgb(r.u8(at + 2), r.u8(at + 1), r.u8(at)));
        }
    }
    while (table.size() < (qsizetype(1) << h.bitCount))
        table.append(qRgb(0, 0, 0));
    return table;
}

// A channel of a bit-field pixel scaled to 0..255.
int channel(std::uint32_t pixel, std::uint32_t mask) {
    // Must come first: a zero mask would give a shift of 32 and a division by zero.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    // Adding half of max rounds to the nearest. With mask 0x7c00, max is 31 and a field of 16
    // gives (4080 + 15) / 31 = 132. The 64-bit product leaves room for a mask of all 32 bits.
    return int((std::uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
}

void decodeRows(ByteReader& bits, const Header& h, const QList<QRgb>& table, bool withAlpha,
                QImage& out) {
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and are stored in
    // 12.
    const std::uint64_t stride =
        ((std::uint64_t(h.width) * std::uint64_t(h.bitCount) + 31) / 32) * 4;
    std::uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    const bool fields = h.compression == BiBitfields || h.compression == BiAlphaBitfields;
    if (!fields && h.bitCount == 16) {
        masks[0] = 0x7c00;
        masks[1] = 0x03e0;
        masks[2] = 0x001f;
    } else if (!fields && h.bitCount == 32) {
        masks[0] = 0x00ff0000;
        masks[1] = 0x0000ff00;
        masks[2] = 0x000000ff;
        masks[3] = withAlpha ? 0xff000000 : 0;
    }
    // Also drops an alpha mask that came from the file, so the pixels come out opaque.
    if (!withAlpha)
        masks[3] = 0;
    const unsigned char* data = bits.data();
    for (std::int64_t row = 0; row < h.height; ++row) {
        const std::uint64_t start = std::uint64_t(row) * stride;
        // The whole row is checked here because the pixel reads below use the raw pointer. Rows
        // past the end of the data keep the transparent fill.
        if (!bits.fits(std::size_t(start), 1, stride))
            break;
        const unsigned char* src = data + start;
        const std::int64_t y = h.bottomUp ? h.height - 1 - row : row;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
        for (std::int64_t x = 0; x < h.width; ++x) {
            switch (h.bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 is bit 5 of the second byte.
                dst[x] = table[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                // An even x takes the high half of the byte, an odd x the low half.
                dst[x] = table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0f];
                break;
            case 8:
                dst[x] = table[src[x]];
                break;
            case 24:
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            case 16:
            case 32: {
                std::uint32_t p;
                if (h.bitCount == 16)
                    p = std::uint32_t(src[2 * x] | (src[2 * x + 1] << 8));
                else
                    p = std::uint32_t(src[4 * x]) | (std::uint32_t(src[4 * x + 1]) << 8) |
                        (std::uint32_t(src[4 * x + 2]) << 16) |
                        (std::uint32_t(src[4 * x + 3]) << 24);
                const int a = masks[3] ? channel(p, masks[3]) : 255;
                dst[x] = qRgba(channel(p, masks[0]), channel(p, masks[1]), channel(p, masks[2]), a);
                break;
            }
            default:
                break;
            }
        }
    }
}

// Run-length encoded bits (8 or 4 bits a pixel), always bottom row first; pixels the runs skip
// stay transparent.
void decodeRle(ByteReader& bits, const Header& h, const QList<QRgb>& table, QImage& out) {
    const bool four = h.compression == BiRle4;
    std::int64_t x = 0;
    std::int64_t row = 0;
    std::size_t at = 0;
    // Pixels beyond the right edge are dropped, but x still moves on; a run does not wrap into the
    // next row, which only a code can start.
    auto put = [&](int index) {
        if (x < h.width && row < h.height)
            reinterpret_cast<QRgb*>(out.scanLine(int(h.height - 1 - row)))[x] = table[index & 0xff];
        ++x;
    };
    while (row < h.height && bits.fits(at, 2, 1)) {
        const int count = bits.u8(at);
        const int value = bits.u8(at + 1);
        at += 2;
        if (count > 0) {
            // In RLE4 the two halves of the byte alternate: a count of 3 with 0x5A gives 5, 10, 5.
            for (int i = 0; i < count && x < h.width; ++i)
                put(four ? ((i & 1) ? value & 0x0f : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            // Two more bytes move the position right and up the picture. This may pass the last
            // row, which ends the loop.
            if (!bits.fits(at, 2, 1))
                break;
            x += bits.u8(at);
            row += bits.u8(at + 1);
            at += 2;
        } else { // absolute run of value pixels, padded to a 16-bit boundary
            // Five RLE4 pixels take 3 bytes, and the position then moves on by 4.
            const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
            if (!bits.fits(at, bytes, 1))
                break;
            for (int i = 0; i < value; ++i) {
                const int b = bits.u8(at + std::size_t(four ? i / 2 : i));
                put(four ? ((i & 1) ? b & 0x0f : b >> 4) : b);
            }
            at += (bytes + 1) & ~std::size_t(1);
        }
    }
}

} // namespace

// The bytes are wrapped and not copied, so the memory behind the view must stay valid until this
// returns.
QImage decodeEmbeddedFile(ByteReader bits) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bits.data()), qsizetype(bits.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before decoding, so a picture over the limit is refused before its
    // pixels are read. A file whose size the reader cannot tell is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || std::int64_t(size.width()) * size.height() > MaxBitmapPixels)
        return {};
    QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// The reader is a copy, so a failed read does not mark the caller's view. The size is worked out
// from the header alone and may exceed the bytes given, so callers must compare.
std::size_t dibInfoSize(ByteReader bytes, DibColours colours) {
    Header h;
    if (!readHeader(bytes, colours, h))
        return 0;
    return h.infoSize;
}

Dib decodeDib(ByteReader info, ByteReader bits, DibColours colours, const QList<QRgb>& palette,
              bool withAlpha) {
    Dib dib;
    Header h;
    if (!info.ok() || !bits.ok() || !readHeader(info, colours, h))
        return dib;
    // Set before the pixels are tried, so the row order is known even when the image stays null.
    dib.bottomUp = h.bottomUp;
    // The embedded file's own size sets the image's; the header's width and height only have to
    // pass readHeader's limits.
    if (h.compression == BiJpeg || h.compression == BiPng) {
        dib.image = decodeEmbeddedFile(bits);
        return dib;
    }
    const bool rle = h.compression == BiRle8 || h.compression == BiRle4;
    // Run-length codes name entries of a table of 256 (RLE8) or 16 (RLE4) colours: the bit count
    // must say so, since it sets the table's size.
    if (rle && (h.bitCount != (h.compression == BiRle8 ? 8 : 4) || !h.bottomUp))
        return dib;
    // A bit count of 0 has a meaning only for the embedded files handled above.
    if (h.bitCount == 0 || (!rle && h.compression != BiRgb && h.compression != BiBitfields &&
                            h.compression != BiAlphaBitfields))
        return dib;
    const QList<QRgb> table = readTable(info, h, colours, palette);
    QImage image(int(h.width), int(h.height), QImage::Format_ARGB32);
    if (image.isNull())
        return dib;
    // Needed for both decoders: pixels that codes skip and rows that are missing are not written
    // later.
    image.fill(Qt::transparent);
    if (rle)
        decodeRle(bits, h, table, image);
    else
        decodeRows(bits, h, table, withAlpha, image);
    dib.image = std::move(image);
    return dib;
}

Dib decodePackedDib(ByteReader packed, DibColours colours, const QList<QRgb>& palette) {
    const std::size_t infoSize = dibInfoSize(packed, colours);
    // A colour table cut short is refused here, since the bits would have no start; decodeDib,
    // given its parts separately, fills such a table with black.
    if (infoSize == 0 || infoSize > packed.size())
        return {};
    return decodeDib(packed.sub(0, infoSize), packed.sub(infoSize, packed.size() - infoSize),
                     colours, palette);
}

// Reads rows top first, with the two colours used for 1-bit pixels only.
QImage decodeBitmap16(ByteReader r, std::size_t bitsOffset, QRgb foreground, QRgb background) {
    const std::int64_t width = r.i16(2);
    const std::int64_t height = r.i16(4);
    const std::int64_t widthBytes = r.i16(6);
    const int planes = r.u8(8);
    const int bitsPixel = r.u8(9);
    if (!r.ok() || width <= 0 || height <= 0 || planes != 1 || width * height > MaxBitmapPixels)
        return {};
    // The row length comes from the record and must cover the pixels: 10 pixels of 1 bit need 2
    // bytes.
    if ((bitsPixel != 1 && bitsPixel != 8 && bitsPixel != 24 && bitsPixel != 32) ||
        widthBytes < (width * bitsPixel + 7) / 8)
        return {};
    const std::size_t start = bitsOffset;
    // One check covers all rows, so the loops read unchecked. Short data is refused whole here,
    // where decodeRows keeps the rows it has.
    if (!r.fits(start, std::uint64_t(widthBytes) * std::uint64_t(height), 1))
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const unsigned char* data = r.data() + start;
    for (std::int64_t y = 0; y < height; ++y) {
        const unsigned char* src = data + y * widthBytes;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (std::int64_t x = 0; x < width; ++x) {
            switch (bitsPixel) {
            case 1:
                // A set bit takes the background colour and a clear one the foreground.
                dst[x] = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? background : foreground;
                break;
            case 8:
                // No colour table is read for these records, so the byte serves as a grey level.
                dst[x] = qRgb(src[x], src[x], src[x]);
                break;
            case 24:
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            // Only 32 bits is left here; the fourth byte is ignored and the pixel is opaque.
            default:
                dst[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
                break;
            }
        }
    }
    return image;
}

} // namespace platform::metafile
