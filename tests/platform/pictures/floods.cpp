#include "floods.h"

#include "data/exif_writer.h"
#include "data/icon_writer.h"
#include "fixtures.h"
#include "jpegwriter.h"
#include "metafile/record_builder.h"

#include <QImage>
#include <QtEndian>

namespace picture_fixtures {

namespace {

QByteArray repeated(const QByteArray& piece, int count) {
    QByteArray out;
    out.reserve(piece.size() * qsizetype(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Where the first marker m of a JPEG's header lies, found segment by segment from its start
// (the fixtures' own files: well formed, their markers after their segments).
qsizetype segmentAt(const QByteArray& jpeg, int m, int skipScans = 0) {
    qsizetype i = 2;
    while (i + 4 <= jpeg.size()) {
        const int marker = uchar(jpeg[i + 1]);
        if (marker == m && skipScans-- == 0)
            return i;
        i += 2 + qFromBigEndian<quint16>(jpeg.constData() + i + 2);
        if (marker == 0xDA) // the scan's data, up to its next marker
            while (i + 1 < jpeg.size() &&
                   !(uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) != 0 &&
                     (uchar(jpeg[i + 1]) < 0xD0 || uchar(jpeg[i + 1]) > 0xD7)))
                ++i;
    }
    return -1;
}

QByteArray inserted(QByteArray file, qsizetype at, const QByteArray& piece) {
    return file.insert(at, piece);
}

// The segment given after the one at `at`.
qsizetype after(const QByteArray& jpeg, qsizetype at) {
    return at + 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
}

const QByteArray EmptyApp1("\xFF\xE1\x00\x02", 4);

QByteArray baselineJpeg(QRgb colour) {
    return qtWritten(solidImage(FloodPicture, QColor::fromRgb(colour)), "jpeg", 90);
}

// A GIF of the picture's size with the blocks given between its palette and its image.
QByteArray gifWith(const QByteArray& blocks) {
    const QByteArray gif = gifFile(gifFixture(
        FloodPicture, QList<int>(FloodPicture.width() * FloodPicture.height(), 1), palette()));
    const int flags = uchar(gif[10]);
    const qsizetype at = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    return inserted(gif, at, blocks);
}

// An RLE bitmap of the picture's size: the codes given, then every row a run of colour 1.
QByteArray rleWith(int compression, const QByteArray& codes) {
    QByteArray rows;
    for (int y = 0; y < FloodPicture.height(); ++y)
        rows += QByteArray(1, char(FloodPicture.width())) +
                QByteArray(compression == 2 ? "\x11" : "\x01", 1) + QByteArray("\0\0", 2);
    return bmpFile(FloodPicture.width(), FloodPicture.height(), compression == 2 ? 4 : 8,
                   quint32(compression), palette(), codes + rows + QByteArray("\0\1", 2));
}

// An icon file whose directory holds count entries (at most 65,535), every one naming the same
// 32 x 32 image.
QByteArray iconEntries(int count) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(40, 200, 40));
    const QByteArray one = imagefiles::writeIconFile({{image, 32, {}}});
    const int n = std::min(count, 65535);
    const quint32 imageAt = 6 + 16 * quint32(n);
    QByteArray entry = one.mid(6, 16);
    qToLittleEndian<quint32>(imageAt, entry.data() + 12);
    QByteArray file = one.left(6);
    qToLittleEndian<quint16>(quint16(n), file.data() + 4);
    return file + repeated(entry, n) + one.mid(22);
}

} // namespace

QList<Flood> floods(int count) {
    const QByteArray jpeg = baselineJpeg(FloodRed);
    const QByteArray progressive = writtenJpeg(JpegKinds[6], FloodPicture);
    const qsizetype frame = segmentAt(jpeg, 0xC0);
    const qsizetype end = jpeg.size() - 2;
    const qsizetype secondScan = segmentAt(progressive, 0xDA, 1);
    // Comments of 64 bytes, one for every ten empty segments of the other floods.
    const QByteArray comment = QByteArray("\xFF\xFE\x00\x42", 4) + QByteArray(64, 'c');
    // An embedded thumbnail of another colour within one segment's 64 KB: as many empty
    // comments as fit. The thumbnail shown must be the photo's.
    const QByteArray thumbnail =
        inserted(baselineJpeg(0xFF2828C8), 2,
                 repeated(QByteArray("\xFF\xFE\x00\x02", 4), std::min(count, 15000)));

    metafile_test::WmfBuilder wmf;
    metafile_test::EmfBuilder emf;
    for (int i = 0; i < count; ++i) {
        wmf.setBkMode(1);
        emf.record(18, {1}); // SETBKMODE
    }
    wmf.rectangle(0, 0, 64, 48);
    const QSize wmfShows(64, 48);
    const QColor red = QColor::fromRgb(FloodRed);
    const QColor one = QColor::fromRgb(palette().at(1));

    QByteArray subBlocks = QByteArray("\x21\xFE", 2) + repeated(QByteArray("\x01x", 2), count);
    subBlocks += '\0';
    const QByteArray emptyApp2("\xFF\xE2\x00\x02", 4);
    const QByteArray emptyDeltas = repeated(QByteArray("\0\2\0\0", 4), count);
    return {
        {"JpegEmptyApp1BeforeFrame", "app1.jpg", inserted(jpeg, 2, repeated(EmptyApp1, count)),
         QSize(), QColor(), false},
        {"JpegEmptyApp2BeforeFrame", "app2.jpg", inserted(jpeg, 2, repeated(emptyApp2, count)),
         QSize(), QColor(), false},
        {"JpegCommentsBeforeFrame", "com.jpg", inserted(jpeg, 2, repeated(comment, count / 10)),
         QSize(), QColor(), false},
        {"JpegEmptyApp1AfterFrame", "sof.jpg",
         inserted(jpeg, after(jpeg, frame), repeated(EmptyApp1, count)), QSize(), QColor(), false},
        {"JpegEmptyApp1AfterScan", "eoi.jpg", inserted(jpeg, end, repeated(EmptyApp1, count)),
         FloodPicture, red, false},
        {"ProgressiveJpegEmptyApp1BetweenScans", "scans.jpg",
         inserted(progressive, secondScan, repeated(EmptyApp1, count)), FloodPicture, QColor(),
         false},
        {"JpegExifThumbnailOfComments", "exif.jpg", imagefiles::withExif(jpeg, 1, thumbnail),
         FloodPicture, red, true},
        {"GifCommentExtensions", "comments.gif",
         gifWith(repeated(QByteArray("\x21\xFE\x01x\x00", 5), count)), FloodPicture, one, true},
        {"GifSubBlocksOfOneExtension", "blocks.gif", gifWith(subBlocks), FloodPicture, one, true},
        {"GifControlExtensions", "controls.gif",
         gifWith(repeated(QByteArray("\x21\xF9\x04\x00\x00\x00\x00\x00", 8), count)), FloodPicture,
         one, true},
        {"Rle8EmptyDeltas", "delta8.bmp", rleWith(1, emptyDeltas), FloodPicture, one, true},
        {"Rle4EmptyDeltas", "delta4.bmp", rleWith(2, emptyDeltas), FloodPicture, one, true},
        {"IconEntriesSharingOneImage", "entries.ico", iconEntries(count), QSize(32, 32),
         QColor(40, 200, 40), true},
        {"WmfRecords", "records.wmf", wmf.build(true, QRect(0, 0, 64, 48), 96), wmfShows, QColor(),
         true},
        {"EmfRecords", "records.emf", emf.build(QRect(0, 0, 64, 48)), wmfShows, QColor(), true},
    };
}

} // namespace picture_fixtures
