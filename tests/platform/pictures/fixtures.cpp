/*
 * Builds picture files and pixel data in memory, and measures decoded images and the process's
 * memory. patternIndex is the common source: the row, RLE and GIF writers encode its indices,
 * while patternImage colours the same indices through palette, so a decode can be compared with
 * it. The row and RLE functions return bare pixel data for bmpFile to wrap with a matching bit
 * count and compression; gifFile goes through lzw and withSubBlocksAndEnd to a whole file. The
 * EXIF and ICC functions insert segments after a JPEG's first two bytes. Calls are independent,
 * except that resetPeakResident changes what peakResidentKb gives afterwards.
 */
#include "fixtures.h"

#include "platform/pictures/pictureloader.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QImageWriter>

namespace picture_fixtures {

QImage solidImage(QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

namespace {

// Appends the low 16 bits, low byte first, whatever the machine's byte order: 800 is 0x0320 and
// goes out as 20 03. Higher bits are dropped.
void le16(QByteArray& b, int v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
// Takes a 64-bit value so that container sizes and negative heights both pass through; a height of
// -32 is written as its two's complement, E0 FF FF FF.
void le32(QByteArray& b, qint64 v) {
    le16(b, int(v & 0xFFFF));
    le16(b, int((v >> 16) & 0xFFFF));
}

// A GIF ended: its image data in sub-blocks of at most 255 bytes, their terminator and the
// trailer.
QByteArray withSubBlocksAndEnd(QByteArray b, const QByteArray& data) {
    // A sub-block's length is one byte, hence the step of 255: 865 bytes become blocks of 255,
    // 255, 255 and 100. Empty data adds no block, as a length of 0 is the terminator itself.
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        b += char(block.size());
        b += block;
    }
    b += char(0);
    b += char(0x3B);
    return b;
}

} // namespace

const QList<QRgb>& palette() {
    static const QList<QRgb> colours = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                                        qRgb(0, 0, 255)};
    return colours;
}

// The thirds meet at x = 16 and x = 32, and the RLE writers cut their runs at these columns, so
// moving a boundary means changing them too. At (18, 5) the index is 18 % 4 = 2; at (33, 0) it is
// 3.
int patternIndex(int x, int y) {
    if (x < 16)
        return y < PatternHeight / 2 ? 1 : 3;
    if (x < 32)
        return x % 4;
    return x % 2 == 0 ? 2 : 3;
}

QImage patternImage() {
    QImage image(PatternWidth, PatternHeight, QImage::Format_RGB32);
    for (int y = 0; y < PatternHeight; ++y)
        for (int x = 0; x < PatternWidth; ++x)
            image.setPixel(x, y, palette().at(patternIndex(x, y)));
    return image;
}

// The buffer writes straight into bytes, which stays empty when Qt has no writer for the format. A
// quality of -1 leaves the choice to the format's own default.
QByteArray qtWritten(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QByteArray bmpFile(int width, int height, int bitCount, quint32 compression,
                   const QList<QRgb>& colours, const QByteArray& pixels, bool os2Header) {
    QByteArray info;
    // The 12-byte header has 16-bit sizes and no compression field, so compression is ignored here
    // and a negative height cannot mark a top-down bitmap.
    if (os2Header) {
        le32(info, 12);
        le16(info, width);
        le16(info, height);
        le16(info, 1);
        le16(info, bitCount);
    } else {
        le32(info, 40);
        le32(info, width);
        le32(info, height);
        le16(info, 1);
        le16(info, bitCount);
        le32(info, compression);
        // The size is that of the pixels as passed, so compressed data is measured in its encoded
        // form.
        le32(info, pixels.size());
        le32(info, 2835);
        le32(info, 2835);
        le32(info, colours.size());
        le32(info, 0);
    }
    for (QRgb c : colours) {
        info += char(qBlue(c));
        info += char(qGreen(c));
        info += char(qRed(c));
        // Palette entries take 4 bytes after the 40-byte header but 3 after the 12-byte one; a
        // reader steps through the table by that size.
        if (!os2Header)
            info += char(0);
    }
    QByteArray file("BM");
    le32(file, 14 + info.size() + pixels.size());
    le32(file, 0);
    // The offset of the pixels: 14 bytes of file header, then info header and palette. With a
    // 40-byte header and 4 colours it is 14 + 40 + 16 = 70.
    le32(file, 14 + info.size());
    return file + info + pixels;
}

QByteArray rows24(const QImage& image, bool topDown) {
    QByteArray out;
    // BMP rows end on a 4-byte boundary: 5 pixels take 15 bytes and a stride of 16, while 48
    // pixels take 144 and need no padding.
    const int stride = (image.width() * 3 + 3) / 4 * 4;
    for (int i = 0; i < image.height(); ++i) {
        const int y = topDown ? i : image.height() - 1 - i;
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row += char(qBlue(c));
            row += char(qGreen(c));
            row += char(qRed(c));
        }
        row.append(stride - row.size(), '\0');
        out += row;
    }
    return out;
}

// No padding is added because PatternWidth, 48, is already a multiple of 4; another width might
// need it.
QByteArray rows8() {
    QByteArray out;
    for (int y = PatternHeight - 1; y >= 0; --y)
        for (int x = 0; x < PatternWidth; ++x)
            out += char(patternIndex(x, y));
    return out;
}

QByteArray rle8Skips() {
    // In order: 48 pixels of colour 1, end of line, a delta of 0 across and 30 up, 48 pixels of
    // colour 2, end of bitmap. The end of line moves to row 1 from the bottom and the delta to row
    // 31, the top one. The length is given because the data holds zero bytes.
    return QByteArray("\x30\x01\x00\x00\x00\x02\x00\x1E\x30\x02\x00\x01", 12);
}

QByteArray rle8Pattern() {
    QByteArray out;
    for (int y = PatternHeight - 1; y >= 0; --y) {
        // An encoded run of 16, a literal run of 15 (odd: padded), a run of one, a literal of 16.
        out += char(16);
        out += char(patternIndex(0, y));
        // A zero byte followed by a count of 3 or more opens a literal run; counts 0, 1 and 2 are
        // taken by end of line, end of bitmap and delta. That is why the single pixel at x = 31 is
        // an encoded run.
        out += char(0);
        out += char(15);
        for (int x = 16; x < 31; ++x)
            out += char(patternIndex(x, y));
        out += char(0);
        out += char(1);
        out += char(patternIndex(31, y));
        out += char(0);
        out += char(16);
        for (int x = 32; x < 48; ++x)
            out += char(patternIndex(x, y));
        out += char(0);
        out += char(y == 0 ? 1 : 0); // end of bitmap after the last row, else end of line
    }
    return out;
}

QByteArray rle4Pattern() {
    QByteArray out;
    // Packs two pixels to a byte, the left one in the high nibble, and pads to an even number of
    // bytes. From x = 16, five pixels 0 1 2 3 0 give 01 23 00 and a padding byte. The count
    // written is in pixels, not bytes.
    const auto literal = [&](int from, int count, int y) {
        out += char(0);
        out += char(count);
        QByteArray packed;
        for (int i = 0; i < count; i += 2) {
            const int hi = patternIndex(from + i, y);
            const int lo = i + 1 < count ? patternIndex(from + i + 1, y) : 0;
            packed += char(hi << 4 | lo);
        }
        if (packed.size() % 2)
            packed += char(0);
        out += packed;
    };
    // Each row adds up to 16 + 5 + 11 + 16 = 48 pixels. The literal of 11 fills 6 bytes and so
    // needs no padding, unlike the one of 5.
    for (int y = PatternHeight - 1; y >= 0; --y) {
        const int left = patternIndex(0, y);
        out += char(16);
        out += char(left << 4 | left);
        literal(16, 5, y); // 3 bytes, padded
        literal(21, 11, y);
        out += char(16); // an encoded run of two alternating colours
        out += char(patternIndex(32, y) << 4 | patternIndex(33, y));
        out += char(0);
        out += char(y == 0 ? 1 : 0);
    }
    return out;
}

QByteArray gifPattern() {
    QByteArray b("GIF89a");
    le16(b, PatternWidth);
    le16(b, PatternHeight);
    b += char(0x81); // a global colour table of 4 entries
    b += char(0);
    b += char(0);
    for (QRgb c : palette()) {
        b += char(qRed(c));
        b += char(qGreen(c));
        b += char(qBlue(c));
    }
    b += char(0x2C);
    le16(b, 0);
    le16(b, 0);
    le16(b, PatternWidth);
    le16(b, PatternHeight);
    b += char(0);
    b += char(2); // LZW minimum code size: codes of 3 bits, clear 4, end 5
    // Literal codes only, with a clear code before every two, so the code width never grows.
    QByteArray data;
    quint32 bits = 0;
    int nbits = 0;
    // Codes fill each byte from its lowest bit up, and one may straddle two bytes; bits that do
    // not yet make a byte wait in bits.
    const auto put = [&](int code) {
        bits |= quint32(code) << nbits;
        nbits += 3;
        while (nbits >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            nbits -= 8;
        }
    };
    // Starting at 2 makes the stream open with a clear code. After a clear the first code adds no
    // table entry and the second adds entry 6, so the table never reaches 8, where codes would
    // grow to 4 bits.
    int sinceClear = 2;
    for (int y = 0; y < PatternHeight; ++y)
        for (int x = 0; x < PatternWidth; ++x) {
            if (sinceClear == 2) {
                put(4);
                sinceClear = 0;
            }
            put(patternIndex(x, y));
            ++sinceClear;
        }
    put(5);
    if (nbits > 0)
        data += char(bits & 0xFF);
    return withSubBlocksAndEnd(b, data);
}

// Greedy LZW: prefix is the code of the longest string matched so far, written out only when the
// next index no longer extends it. Without indices just the clear and end codes are written; at
// minimum size 2 that is the single byte 0x2C.
QByteArray lzw(const QList<int>& indices, int minimumCodeSize) {
    const int clear = 1 << minimumCodeSize;
    QByteArray out;
    quint32 bits = 0;
    int count = 0;
    int width = minimumCodeSize + 1;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += width;
        while (count >= 8) {
            out += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    QHash<int, int> table;
    // The two numbers after the plain colours are the clear and end codes, so new strings start at
    // clear + 2, which is 6 for a minimum size of 2.
    int next = clear + 2;
    put(clear);
    int prefix = -1;
    for (const int index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        // The index takes the low 8 bits, so it must be below 256 or different strings would share
        // a key.
        const int key = prefix << 8 | index;
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            prefix = *found;
            continue;
        }
        put(prefix);
        // The decoder makes each entry one code later, and widens its codes when its next
        // entry reaches the width's end: the encoder widens at the same code.
        table.insert(key, next++);
        // At width 3 the entries are 6, 7 and 8; inserting 8 makes next 9, and codes from there on
        // take 4 bits.
        if (next - 1 == (1 << width) && width < 12)
            ++width;
        // Entry 4095 is the last that 12 bits can number. The clear code must go out before the
        // width is set back, as the decoder still reads 12 bits.
        if (next == 4096) {
            put(clear);
            table.clear();
            next = clear + 2;
            width = minimumCodeSize + 1;
        }
        prefix = index;
    }
    if (prefix >= 0) {
        put(prefix);
        // The decoder adds an entry on reading the last prefix although none is inserted here, so
        // the end code may have to be one bit wider.
        if (next < 4096 && next == (1 << width) && width < 12)
            ++width;
    }
    put(clear + 1);
    if (count > 0)
        out += char(bits & 0xFF);
    return out;
}

GifFixture gifFixture(QSize size, const QList<int>& indices, const QList<QRgb>& global) {
    GifFixture gif;
    gif.screen = size;
    gif.frame = QRect(QPoint(0, 0), size);
    gif.indices = indices;
    gif.global = global;
    return gif;
}

QByteArray gifFile(const GifFixture& gif) {
    // The header stores a palette's size as a power of two, 2 << bits: 4 colours give 1, 5 colours
    // give 2 and so 8 entries, the spare ones black.
    const auto paletteBits = [](const QList<QRgb>& colours) {
        int bits = 0;
        while ((2 << bits) < colours.size())
            ++bits;
        return bits;
    };
    const auto palette = [](QByteArray& b, const QList<QRgb>& colours, int bits) {
        for (int i = 0; i < (2 << bits); ++i) {
            const QRgb c = i < colours.size() ? colours.at(i) : qRgb(0, 0, 0);
            b += char(qRed(c));
            b += char(qGreen(c));
            b += char(qBlue(c));
        }
    };
    QByteArray b("GIF89a");
    le16(b, gif.screen.width());
    le16(b, gif.screen.height());
    const int globalBits = paletteBits(gif.global);
    b += char(gif.global.isEmpty() ? 0 : 0x80 | globalBits);
    b += char(0);
    b += char(0);
    if (!gif.global.isEmpty())
        palette(b, gif.global, globalBits);
    if (gif.transparent >= 0) {
        b += QByteArray("\x21\xF9\x04\x01\x00\x00", 6);
        b += char(gif.transparent);
        b += char(0);
    }
    b += char(0x2C);
    le16(b, gif.frame.x());
    le16(b, gif.frame.y());
    le16(b, gif.frame.width());
    le16(b, gif.frame.height());
    const int localBits = paletteBits(gif.local);
    b += char((gif.local.isEmpty() ? 0 : 0x80 | localBits) | (gif.interlaced ? 0x40 : 0));
    if (!gif.local.isEmpty())
        palette(b, gif.local, localBits);
    b += char(gif.minimumCodeSize);
    QList<int> stored;
    const int w = gif.frame.width();
    const int h = gif.frame.height();
    if (gif.interlaced) {
        // The four passes as first row and step: 10 rows are stored as 0 8, 4, 2 6, 1 3 5 7 9.
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < h; y += step)
                stored += gif.indices.mid(y * w, w);
    } else {
        stored = gif.indices;
    }
    QByteArray data = lzw(stored, gif.minimumCodeSize);
    // Cut before the sub-blocks are made, so the file still has its terminator and trailer and
    // just the LZW stream ends early.
    if (gif.dataBytes >= 0)
        data.truncate(gif.dataBytes);
    return withSubBlocksAndEnd(b, data);
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // "Exif", a little-endian TIFF header and one IFD holding the orientation (0x0112, SHORT).
    QByteArray exif("Exif\0\0II*\0", 10);
    le32(exif, 8);
    le16(exif, 1);
    le16(exif, 0x0112);
    le16(exif, 3);
    le32(exif, 1);
    // The value field is 4 bytes wide; a SHORT lies in its first two and the next line fills the
    // rest.
    le16(exif, orientation);
    le16(exif, 0);
    le32(exif, 0);
    QByteArray segment("\xFF\xE1", 2);
    // Unlike the little-endian TIFF data, a JPEG segment length has its high byte first, and it
    // counts its own two bytes: 32 + 2 = 34 here.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

int maxChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 255;
    // One common format lets pictures of different depths be compared; an image without alpha
    // counts as opaque.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

namespace {

// The field is passed with its colon. From a line such as "VmRSS:   5120 kB" the number 5120 is
// returned; -1 means the file or the field was not there.
qint64 statusKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

qint64 peakResidentKb() {
    return statusKb("VmHWM:");
}

qint64 residentKb() {
    return statusKb("VmRSS:");
}

bool resetPeakResident() {
    // Writing 5 to clear_refs sets the peak resident size back to the current one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

QImage inksAsQtShowsThem(const QImage& inks) {
    QImage out(inks.size(), QImage::Format_RGB32);
    for (int y = 0; y < inks.height(); ++y) {
        const uchar* in = inks.constScanLine(y);
        // Read as bytes in memory order, not as QRgb, whose channel order depends on the machine.
        // Ink 128 with black 200 gives 200 * 128 / 255 = 100.
        for (int x = 0; x < inks.width(); ++x, in += 4)
            out.setPixel(x, y, qRgb(in[3] * in[0] / 255, in[3] * in[1] / 255, in[3] * in[2] / 255));
    }
    return out;
}

QByteArray withIcc(const QByteArray& jpeg, const QByteArray& icc, int chunkBytes,
                   QList<int> order) {
    // 65519 is the 65535 a segment length can hold less its own 2 bytes and the 14 of the chunk
    // header; a larger chunkBytes would not fit. A profile of 100000 bytes then makes 2 chunks.
    const int size = chunkBytes > 0 ? chunkBytes : 65519;
    const int count = int((icc.size() + size - 1) / size);
    if (order.isEmpty())
        for (int i = 1; i <= count; ++i)
            order << i;
    QByteArray segments;
    for (const int number : order) {
        const QByteArray part = icc.mid(qsizetype(number - 1) * size, size);
        QByteArray s("\xFF\xE2", 2);
        const int length = 2 + 14 + int(part.size());
        s += char(length >> 8);
        s += char(length & 0xFF);
        s += QByteArray("ICC_PROFILE\0", 12);
        s += char(number);
        // The count comes from the profile's size and not from order, so a reader can tell that a
        // chunk was left out.
        s += char(count);
        s += part;
        segments += s;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

} // namespace picture_fixtures
