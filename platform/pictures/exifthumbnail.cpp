/*
 * Walks the leading markers of a JPEG to its EXIF block, lets libexif extract the embedded
 * thumbnail, then decodes, turns and scales it to the display size. The tests run from cheap to
 * costly, so a picture without EXIF data costs a few file reads and no decode. Every refusal gives
 * a null image, the same answer as a failed decode.
 */
#include "platform/pictures/exifthumbnail.h"

#include "platform/pictures/decodelimits.h"
#include "platform/pictures/jpegsegments.h"
#include "platform/pictures/picturefile.h"

#include <QBuffer>
#include <QImageReader>

#include <libexif/exif-data.h>

#include <cmath>
#include <memory>

namespace platform {

namespace {

// The EXIF segment (APP1 "Exif") among the markers before the first scan; empty when none.
QByteArray exifSegment(const HostFile& file) {
    // Markers of a JPEG's head: FF xx, then a big-endian length that counts itself.
    const QByteArray head = file.readAt(0, 2);
    if (head != QByteArray("\xFF\xD8", 2))
        return {};
    qint64 at = 2;
    for (int markers = 0; markers < 32; ++markers) {
        const QByteArray m = file.readAt(at, 4);
        if (m.size() < 4 || quint8(m[0]) != 0xFF)
            return {};
        const quint8 kind = quint8(m[1]);
        const int length = (quint8(m[2]) << 8) | quint8(m[3]);
        if (kind == 0xDA || length < 2) // start of scan: no EXIF came before it
            return {};
        if (kind == 0xE1) {
            const QByteArray body = file.readAt(at + 4, length - 2);
            if (body.size() == length - 2 && body.startsWith(QByteArray("Exif\0\0", 6)))
                return body;
        }
        // The length leaves out the two marker bytes: a segment at 2 with length 16 puts the next
        // marker at 20.
        at += 2 + length;
    }
    return {};
}

// Rotate270 is the mirror, flip and quarter-turn flags combined, so it is matched whole first and
// done as one turn.
QImage oriented(QImage img, QImageIOHandler::Transformations t) {
    // As the toolkit's readers apply the orientation: mirror and flip, then a quarter turn.
    if (t == QImageIOHandler::TransformationRotate270)
        return img.transformed(QTransform().rotate(270));
    img = img.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                       t.testFlag(QImageIOHandler::TransformationFlip));
    if (t.testFlag(QImageIOHandler::TransformationRotate90))
        img = img.transformed(QTransform().rotate(90));
    return img;
}

} // namespace

QImage exifThumbnail(const HostFile& file, QSize natural, QSize display,
                     QImageIOHandler::Transformations orientation) {
    if (natural.isEmpty() || display.isEmpty())
        return {};
    const QByteArray segment = exifSegment(file);
    if (segment.isEmpty())
        return {};
    const std::unique_ptr<ExifData, void (*)(ExifData*)> exif(
        exif_data_new_from_data(reinterpret_cast<const unsigned char*>(segment.constData()),
                                static_cast<unsigned int>(segment.size())),
        exif_data_unref);
    if (!exif || !exif->data || exif->size < 4)
        return {};
    QByteArray bytes(reinterpret_cast<const char*>(exif->data), static_cast<int>(exif->size));
    if (!jpeg::segmentsWithinLimit(bytes))
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // The orientation passed in is applied below; a turn by the reader as well could apply it
    // twice.
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    if (stored.isEmpty() || !decodelimits::withinPixelLimit(stored))
        return {};
    const QImage thumbnail = oriented(reader.read(), orientation);
    if (thumbnail.isNull())
        return {};
    // Measured after the turn: a stored 160 x 120 may stand upright as 120 x 160, too narrow for a
    // display 160 wide.
    const QSize t = thumbnail.size();
    if (t.width() < display.width() || t.height() < display.height())
        return {};
    const double aspect = double(natural.width()) / natural.height();
    // The tolerance is one percent of the picture's ratio: for 6000 x 4000 (1.5) it is 0.015, so a
    // 160 x 120 thumbnail (1.333) is refused.
    if (std::abs(double(t.width()) / t.height() - aspect) > 0.01 * aspect)
        return {};
    return thumbnail.scaled(display, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace platform
