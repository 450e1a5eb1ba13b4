#include "platform/pictures/regiondecode.h"

#include "platform/core/decodecancel.h"
#include "platform/core/error.h"
#include "platform/pictures/bmpdecoder.h"
#include "platform/pictures/decodebudget.h"
#include "platform/pictures/gifdecoder.h"
#include "platform/pictures/jpegprogressive.h"
#include "platform/pictures/jpegregion.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

namespace platform {

namespace {

// The stored rectangle rect of a progressive JPEG, decoded by libjpeg from a stream of the
// part's own blocks alone (jpegprogressive.h), so that the decode holds the part's coefficients
// rather than the whole picture's; null when the file is not read so.
QImage progressivePart(const RasterSource& source, QRect rect) {
    QByteArray stream;
    QRect within;
    QSize size;
    {
        const HostFile file(source.hostPath);
        if (file.identity() != source.identity)
            return {};
        jpeg::ProgressiveStream scans(file, rect);
        if (!scans.valid())
            return {};
        const decodebudget::Reservation reserved(scans.bytes());
        stream = scans.stream();
        within = rect.translated(-scans.origin());
        size = scans.size();
    }
    if (stream.isEmpty())
        return {};
    QBuffer buffer(&stream);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return decodeJpegRegion(buffer, size, within, 0);
}

} // namespace

QRect storedRect(QRect oriented, QSize stored, QImageIOHandler::Transformations t) {
    // The reader mirrors and flips the stored image first, then turns it a quarter clockwise;
    // the way back undoes the turn, then the mirroring.
    QRectF r(oriented);
    if (t.testFlag(QImageIOHandler::TransformationRotate90)) {
        // A pixel (u, v) of the turned image came from (v, H - 1 - u) of the stored one.
        r = QRectF(r.y(), stored.height() - r.right(), r.height(), r.width());
    }
    if (t.testFlag(QImageIOHandler::TransformationMirror))
        r.moveLeft(stored.width() - r.left() - r.width());
    if (t.testFlag(QImageIOHandler::TransformationFlip))
        r.moveTop(stored.height() - r.top() - r.height());
    return r.toRect();
}

QImage oriented(const QImage& stored, QImageIOHandler::Transformations t) {
    // As the reader orients a whole image: mirrored and flipped, then turned a quarter.
    QImage image = stored.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                                   t.testFlag(QImageIOHandler::TransformationFlip));
    if (t.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

bool decodesRegions(const RasterSource& source) {
    return source.format == PictureFormat::Jpeg || source.format == PictureFormat::Bmp ||
           source.format == PictureFormat::Gif;
}

namespace {

// A part of a bitmap or a GIF, by our decoders: only the part's pixels are held.
template <typename Decoder> QImage decodeOurRegion(const RasterSource& source, QRect region) {
    try {
        const HostFile file(source.hostPath);
        if (file.identity() != source.identity)
            return {};
        const Decoder decoder(file);
        if (!decoder.isValid() || decoder.size() != source.natural)
            return {};
        const decodebudget::Reservation reserved(decoder.regionBytes(region));
        return colour::toScreen(decoder.decodeRegion(region), source.colours);
    } catch (const Error&) {
        return {};
    }
}

} // namespace

QImage decodeRasterRegion(const RasterSource& source, QRect region) {
    if (!decodesRegions(source) || region.isEmpty() ||
        !QRect(QPoint(0, 0), source.natural).contains(region))
        return {};
    if (source.format == PictureFormat::Bmp)
        return decodeOurRegion<BmpDecoder>(source, region);
    if (source.format == PictureFormat::Gif)
        return decodeOurRegion<GifDecoder>(source, region);
    const QSize stored = source.transposed ? source.natural.transposed() : source.natural;
    return readSource(source, [&](QImageReader& reader) -> QImage {
        // The reader tells the orientation from the header; the part is decoded from the file's
        // top by libjpeg-turbo directly, which skips the inverse DCT of all but the part.
        const QImageIOHandler::Transformations t = reader.transformation();
        const QRect rect = storedRect(region, stored, t);
        QImage image;
        if (source.coefficientBytes > 0) {
            try {
                image = progressivePart(source, rect);
            } catch (const Error&) {
                return {};
            }
        }
        QIODevice* device = reader.device();
        if (image.isNull() && (!device || !device->seek(0)))
            return {};
        if (image.isNull() && !decodecancel::requested())
            image = decodeJpegRegion(*device, stored, rect, source.coefficientBytes);
        if (image.isNull())
            return image;
        image = oriented(image, t);
        return image.size() == region.size() ? colour::toScreen(image, source.colours) : QImage();
    });
}

} // namespace platform
