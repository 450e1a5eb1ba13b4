#include "platform/pictures/regiondecode.h"

#include "platform/core/error.h"
#include "platform/pictures/bmpdecoder.h"
#include "platform/pictures/decodebudget.h"
#include "platform/pictures/gifdecoder.h"
#include "platform/pictures/jpegregion.h"

#include <QImageReader>
#include <QTransform>

namespace platform {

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
        return decoder.decodeRegion(region);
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
        QIODevice* device = reader.device();
        if (!device || !device->seek(0))
            return {};
        QImage image = decodeJpegRegion(*device, stored, storedRect(region, stored, t),
                                        source.coefficientBytes);
        if (image.isNull())
            return image;
        // As the reader orients a whole image: mirrored and flipped, then turned a quarter.
        image = image.mirrored(t.testFlag(QImageIOHandler::TransformationMirror),
                               t.testFlag(QImageIOHandler::TransformationFlip));
        if (t.testFlag(QImageIOHandler::TransformationRotate90))
            image = image.transformed(QTransform().rotate(90));
        return image.size() == region.size() ? image : QImage();
    });
}

} // namespace platform
