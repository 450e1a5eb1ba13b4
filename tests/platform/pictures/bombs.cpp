#include "bombs.h"

#include "fixtures.h"

#include <QtEndian>

namespace picture_fixtures {

namespace {

QByteArray be16(int v) {
    QByteArray b(2, '\0');
    qToBigEndian<quint16>(quint16(v), b.data());
    return b;
}

// A JPEG of one grey component claiming the size: tables, its frame (marker sof), one scan of a
// few bytes and the end.
QByteArray jpegClaim(QSize claim, int sof) {
    QByteArray b("\xFF\xD8", 2);
    b += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    b += char(0xFF);
    b += char(sof);
    b += QByteArray("\x00\x0B\x08", 3) + be16(claim.height()) + be16(claim.width());
    b += QByteArray("\x01\x01\x11\x00", 4);
    b += QByteArray("\xFF\xC4\x00\x14\x00\x01", 6) + QByteArray(15, '\0') + QByteArray(1, '\0');
    b += QByteArray("\xFF\xC4\x00\x14\x10\x01", 6) + QByteArray(15, '\0') + QByteArray(1, '\0');
    // A progressive file's first scan is its DC scan: spectral selection 0 to 0.
    b += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00", 8) +
         QByteArray(sof == 0xC2 ? "\x00\x00" : "\x3F\x00", 2);
    b += QByteArray(200, '\0');
    b += QByteArray("\xFF\xD9", 2);
    return b;
}

// An icon file of one 32-bit image whose own header claims the size.
QByteArray iconClaim(QSize claim) {
    QByteArray image(40, '\0');
    qToLittleEndian<quint32>(40, image.data());
    qToLittleEndian<qint32>(claim.width(), image.data() + 4);
    qToLittleEndian<qint32>(claim.height() * 2, image.data() + 8);
    qToLittleEndian<quint16>(1, image.data() + 12);
    qToLittleEndian<quint16>(32, image.data() + 14);
    image += QByteArray(600, '\x7F');
    QByteArray file("\0\0\1\0\1\0", 6);
    QByteArray entry(16, '\0'); // 0 x 0 in the directory: 256 x 256
    qToLittleEndian<quint16>(1, entry.data() + 4);
    qToLittleEndian<quint16>(32, entry.data() + 6);
    qToLittleEndian<quint32>(quint32(image.size()), entry.data() + 8);
    qToLittleEndian<quint32>(22, entry.data() + 12);
    return file + entry + image;
}

// A placeable metafile whose frame is 30,000 inches a side (2.88 million pixels at 96 dpi),
// drawing one rectangle over it.
QByteArray metafileClaim() {
    QByteArray rect;
    const auto put16 = [](QByteArray& b, int v) {
        b += char(v & 0xFF);
        b += char((v >> 8) & 0xFF);
    };
    const auto put32 = [&](QByteArray& b, int v) {
        put16(b, v & 0xFFFF);
        put16(b, (v >> 16) & 0xFFFF);
    };
    QByteArray body;
    put32(body, 7); // Rectangle: bottom, right, top, left
    put16(body, 0x041B);
    put16(body, 30000);
    put16(body, 30000);
    put16(body, 0);
    put16(body, 0);
    put32(body, 3); // EOF
    put16(body, 0);
    QByteArray out;
    put32(out, int(0x9AC6CDD7));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 30000);
    put16(out, 30000);
    put16(out, 1); // one unit an inch
    put32(out, 0);
    int sum = 0;
    for (int i = 0; i + 1 < out.size(); i += 2)
        sum ^= uchar(out[i]) | uchar(out[i + 1]) << 8;
    put16(out, sum);
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    put32(out, 9 + int(body.size()) / 2);
    put16(out, 0);
    put32(out, 7);
    put16(out, 0);
    return out + body;
}

} // namespace

QList<Bomb> bombs(QSize claim) {
    const int w = claim.width();
    const int h = claim.height();
    const GifFixture gif = gifFixture(claim, QList<int>(64, 1), palette());
    return {
        {"Rle8EndOfBitmapOnly", "rle8.bmp", bmpFile(w, h, 8, 1, palette(), QByteArray("\0\1", 2)),
         true},
        {"Rle4EndOfBitmapOnly", "rle4.bmp", bmpFile(w, h, 4, 2, palette(), QByteArray("\0\1", 2)),
         true},
        {"GifWithTinyLzwData", "lzw.gif", gifFile(gif), true},
        {"UncompressedBmpWithoutItsPixels", "rgb.bmp",
         bmpFile(w, h, 24, 0, {}, QByteArray(512, '\x40')), false},
        {"IconImageClaimingTheSize", "huge.ico", iconClaim(claim), false},
        {"BaselineJpegWithAFewBytes", "base.jpg", jpegClaim(claim, 0xC0), false},
        {"ProgressiveJpegWithAFewBytes", "prog.jpg", jpegClaim(claim, 0xC2), false},
        {"MetafileWithAHugeFrame", "huge.wmf", metafileClaim(), true},
    };
}

} // namespace picture_fixtures
