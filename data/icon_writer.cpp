/*
 * Serialises images into an icon or cursor file held in memory. The bitmaps are encoded first,
 * because the directory at the front must state the size and position of each; the header and
 * directory are written next, then the bitmaps in the same order. Numbers are little-endian
 * throughout.
 */
#include "data/icon_writer.h"

#include <QDataStream>
#include <QIODevice>

namespace imagefiles {

namespace {

QByteArray dib(const IconImage& icon) {
    const int w = icon.image.width();
    const int h = icon.image.height();
    const bool paletted = icon.bitsPerPixel == 8;
    // ARGB32 lets the rows below be read as QRgb, and it keeps the alpha that the mask needs even
    // when the colours are written as palette indices.
    QImage argb = icon.image.convertToFormat(QImage::Format_ARGB32);
    QImage indexed;
    if (paletted)
        indexed = argb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);

    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // Rows are padded to a multiple of 4 bytes: a paletted image 17 pixels wide takes 20 bytes a
    // row, and its one-bit mask takes 4.
    const int xorStride = paletted ? ((w + 3) / 4) * 4 : w * 4;
    const int andStride = ((w + 31) / 32) * 4;
    // The height is doubled because it counts the colour rows and the mask rows together.
    s << quint32(40) << qint32(w) << qint32(h * 2) << quint16(1) << quint16(paletted ? 8 : 32)
      << quint32(0) << quint32((xorStride + andStride) * h) << qint32(0) << qint32(0)
      << quint32(paletted ? 256 : 0) << quint32(0);
    if (paletted) {
        const QList<QRgb> table = indexed.colorTable();
        for (int i = 0; i < 256; ++i) {
            // The header announces 256 entries, so a shorter table is filled up with black.
            const QRgb c = i < table.size() ? table.at(i) : 0;
            s << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(0);
        }
    }
    // Rows are stored bottom to top, here and in the mask.
    for (int y = h - 1; y >= 0; --y) {
        if (paletted) {
            const uchar* line = indexed.constScanLine(y);
            for (int x = 0; x < xorStride; ++x)
                s << quint8(x < w ? line[x] : 0);
        } else {
            const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < w; ++x)
                s << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
                  << quint8(qAlpha(line[x]));
        }
    }
    // The mask: a set bit is a transparent pixel.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int byte = 0; byte < andStride; ++byte) {
            quint8 bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (x < w && qAlpha(line[x]) < 128)
                    bits |= quint8(0x80 >> bit);
            }
            s << bits;
        }
    }
    return out;
}

} // namespace

QByteArray writeIconFile(const QList<IconImage>& images, bool cursor) {
    QList<QByteArray> bodies;
    for (const IconImage& i : images)
        bodies << dib(i);

    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0) << quint16(cursor ? 2 : 1) << quint16(images.size());
    // With two images the first bitmap starts at 6 + 2 * 16 = 38.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const IconImage& icon = images.at(i);
        const int w = icon.image.width();
        const int h = icon.image.height();
        // A byte cannot hold 256, so 0 stands for it.
        s << quint8(w >= 256 ? 0 : w) << quint8(h >= 256 ? 0 : h) << quint8(0) << quint8(0);
        if (cursor)
            s << quint16(icon.hotspot.x()) << quint16(icon.hotspot.y());
        else
            s << quint16(1) << quint16(icon.bitsPerPixel == 8 ? 8 : 32);
        s << quint32(bodies.at(i).size()) << offset;
        offset += quint32(bodies.at(i).size());
    }
    // Appended raw, since streaming a QByteArray would put its length in front and shift the
    // offsets.
    for (const QByteArray& b : bodies)
        out.append(b);
    return out;
}

} // namespace imagefiles
