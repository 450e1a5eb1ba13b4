#include "platform/pictures/regiondecode.h"

#include "platform/pictures/decodebudget.h"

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
    return source.format == PictureFormat::Jpeg;
}

QImage decodeRasterRegion(const RasterSource& source, QRect region) {
    if (!decodesRegions(source) || region.isEmpty() ||
        !QRect(QPoint(0, 0), source.natural).contains(region))
        return {};
    const QSize stored = source.transposed ? source.natural.transposed() : source.natural;
    return readSource(source, [&](QImageReader& reader) {
        // Within the decodes' byte budget: the part's pixels and libjpeg's rows and tables.
        const decodebudget::Reservation reserved(qint64(region.width()) * region.height() * 4 +
                                                 source.coefficientBytes + (qint64(1) << 20));
        reader.setClipRect(storedRect(region, stored, reader.transformation()));
        const QImage image = reader.read();
        return image.size() == region.size() ? image : QImage();
    });
}

} // namespace platform
