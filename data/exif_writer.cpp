/*
 * Splices an EXIF segment into the bytes of a JPEG. The TIFF block is built first, front to back,
 * with each offset worked out before the bytes it points to exist; the segment header comes after
 * it, since it needs the finished size.
 */
#include "data/exif_writer.h"

#include <QtGlobal>

namespace imagefiles {

namespace {

void le16(QByteArray& b, quint32 v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

void le32(QByteArray& b, quint32 v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

void entry(QByteArray& b, quint16 tag, quint16 type, quint32 value) {
    le16(b, tag);
    le16(b, type);
    le32(b, 1);
    if (type == 3) { // SHORT: the value sits in the first two bytes
        le16(b, value);
        le16(b, 0);
    } else {
        le32(b, value);
    }
}

} // namespace

QByteArray withExif(const QByteArray& jpeg, int orientation, const QByteArray& thumbnailJpeg) {
    // "Exif", a little-endian TIFF header, IFD0 (the picture) then IFD1 (the thumbnail).
    QByteArray tiff("II*\0", 4);
    le32(tiff, 8);
    const quint16 entries0 = orientation ? 1 : 0;
    // Offsets count from the TIFF header, not from the start of the file: 8 header bytes, a 2-byte
    // count, the entries and a 4-byte link give 26 with an orientation and 14 without.
    const quint32 ifd1 = 8 + 2 + 12 * entries0 + 4;
    le16(tiff, entries0);
    if (orientation)
        entry(tiff, 0x0112, 3, quint32(orientation));
    le32(tiff, thumbnailJpeg.isEmpty() ? 0 : ifd1);
    if (!thumbnailJpeg.isEmpty()) {
        const quint32 data = ifd1 + 2 + 2 * 12 + 4;
        le16(tiff, 2);
        entry(tiff, 0x0201, 4, data); // JPEGInterchangeFormat
        entry(tiff, 0x0202, 4, quint32(thumbnailJpeg.size()));
        le32(tiff, 0);
        tiff += thumbnailJpeg;
    }
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // Big-endian, unlike the TIFF block, and the length counts its own two bytes.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

} // namespace imagefiles
