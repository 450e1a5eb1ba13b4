#include "platform/rasterpicture.h"

#include "platform/decodecache.h"
#include "platform/decodelimits.h"
#include "platform/error.h"
#include "platform/regiondecode.h"
#include "platform/twips.h"

#include <QImageReader>
#include <QPainter>

namespace platform {

QImage readAtSize(QImageReader& reader, QSize size, bool transposed) {
    // The decoder scales the picture as stored; the orientation is applied after.
    QImage image;
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(transposed ? size.transposed() : size);
        image = reader.read();
    } else {
        // Qt's BMP decoder leaves the pixels it does not reach as it finds them (an RLE bitmap's
        // skipped ones, the last ones of an OS/2 bitmap whose short palette it misreads): it
        // decodes into an image of ours, cleared first.
        QSize stored = reader.size();
        stored.setHeight(std::abs(stored.height())); // Qt gives a top-down bitmap's as negative
        const QImage::Format format = reader.imageFormat();
        if (format != QImage::Format_Invalid && decodelimits::withinPixelLimit(stored)) {
            image = QImage(stored, format);
            if (image.isNull())
                return {};
            image.fill(0);
        }
        if (!reader.read(&image))
            return {};
    }
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        QList<QRgb> colours = image.colorTable();
        colours.resize(1 << image.depth(), qRgb(0, 0, 0));
        image.setColorTable(colours);
    }
    if (image.size() != size) {
        // Qt scales 32-bit images directly; others it would draw through a painter.
        if (image.depth() != 32)
            image =
                image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QImage readSource(const RasterSource& source, const std::function<QImage(QImageReader&)>& read) {
    decodelimits::install();
    try {
        const HostFile file(source.hostPath);
        if (file.identity() != source.identity)
            return {};
        const std::unique_ptr<QIODevice> device = file.device();
        if (!device)
            return {};
        QImageReader reader(device.get(), qtFormatName(source.format));
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(true);
        if (source.format == PictureFormat::Icon && !reader.jumpToImage(source.imageIndex))
            return {};
        return read(reader);
    } catch (const Error&) {
        return {};
    }
}

QImage decodeRaster(const RasterSource& source, QSize size) {
    if (!decodelimits::withinPixelLimit(size))
        return {};
    return readSource(source, [&](QImageReader& reader) {
        const QImage image = readAtSize(reader, size, source.transposed);
        return image.size() == size ? image : QImage();
    });
}

RasterPicture::RasterPicture(RasterSource source, QImage display)
    : source_(std::move(source))
    , display_(std::move(display)) {
    // The key names one state of one file and the image chosen from it; two pictures loaded
    // from the same file share their decodes.
    keyPrefix_ = source_.hostPath + '\0' + QByteArray::number(source_.identity.size) + ':' +
                 QByteArray::number(source_.identity.mtimeNs) + ':' +
                 QByteArray::number(int(source_.format)) + ':' +
                 QByteArray::number(source_.imageIndex) + ':' +
                 QByteArray::number(source_.natural.width()) + 'x' +
                 QByteArray::number(source_.natural.height()) + '@';
}

double RasterPicture::widthHiMetric() const {
    return pixelsToHiMetric(source_.natural.width());
}

double RasterPicture::heightHiMetric() const {
    return pixelsToHiMetric(source_.natural.height());
}

QByteArray RasterPicture::cacheKey(QSize size) const {
    return keyPrefix_ + QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

QImage RasterPicture::imageAt(QSize size) const {
    if (!decodelimits::withinPixelLimit(size))
        return {};
    {
        QMutexLocker lock(&mutex_);
        if (display_.size() == size)
            return display_;
    }
    return DecodeCache::instance().get(cacheKey(size), [&] { return decodeAt(size); });
}

QImage RasterPicture::decodeAt(QSize size) const {
    const QSize natural = source_.natural;
    if (size.width() <= natural.width() && size.height() <= natural.height())
        return decodeRaster(source_, size);
    // Bigger than the picture: the full decode, enlarged.
    const QImage full = imageAt(natural);
    return full.isNull() ? full
                         : full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void RasterPicture::prepare(QSize size) const {
    if (!decodelimits::withinPixelLimit(size))
        return;
    if (size != source_.natural &&
        qint64(size.width()) * size.height() * 4 <= DisplayImageMaxBytes) {
        {
            QMutexLocker lock(&mutex_);
            if (display_.size() == size)
                return;
        }
        const QImage image = decodeAt(size);
        if (!image.isNull()) {
            QMutexLocker lock(&mutex_);
            display_ = image;
            released_ = QSize();
        }
        return;
    }
    (void)imageAt(size);
}

QImage RasterPicture::imageForPaint(QSize size) const {
    {
        QMutexLocker lock(&mutex_);
        if (display_.size() == size)
            return display_;
        if (released_ == size)
            return {};
    }
    return imageAt(size);
}

qint64 RasterPicture::displayBytes() const {
    QMutexLocker lock(&mutex_);
    return display_.sizeInBytes();
}

void RasterPicture::releaseDisplay() const {
    QMutexLocker lock(&mutex_);
    if (display_.isNull())
        return;
    released_ = display_.size();
    display_ = QImage();
}

bool RasterPicture::displayReleased() const {
    QMutexLocker lock(&mutex_);
    return released_.isValid();
}

bool RasterPicture::restoreDisplay() const {
    QSize size;
    {
        QMutexLocker lock(&mutex_);
        size = released_;
    }
    if (!size.isValid())
        return true;
    const QImage image = decodeAt(size);
    if (image.isNull())
        return false;
    QMutexLocker lock(&mutex_);
    // Restored by another thread meanwhile: the first one stands.
    if (released_ == size) {
        display_ = image;
        released_ = QSize();
    }
    return true;
}

} // namespace platform

namespace platform {

QImage RasterPicture::keptImage() const {
    QMutexLocker lock(&mutex_);
    return display_;
}

QImage RasterPicture::regionAt(QSize size, QRect region) const {
    const QRect whole(QPoint(0, 0), size);
    region &= whole;
    if (region.isEmpty())
        return {};
    const QSize natural = source_.natural;
    if (size == natural) {
        // A part is not kept in the cache: it belongs to one window's place, and the viewer
        // keeps the parts it shows and decodes ahead itself. The whole picture is.
        if (region != whole && decodesRegions(source_))
            return decodeRasterRegion(source_, region);
        return Picture::regionAt(size, region);
    }
    if (size.width() <= natural.width() && size.height() <= natural.height())
        return Picture::regionAt(size, region); // a scaled decode is small already
    // The part of the natural size under the region, enlarged (or shrunk) to the region.
    const double sx = double(natural.width()) / size.width();
    const double sy = double(natural.height()) / size.height();
    const QRectF under(region.x() * sx, region.y() * sy, region.width() * sx, region.height() * sy);
    const QRect source = under.toAlignedRect() & QRect(QPoint(0, 0), natural);
    const QImage part = regionAt(natural, source);
    if (part.isNull())
        return part;
    QImage out(region.size(),
               part.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Whole device pixels to a picture's pixel (a screen of ratio 2) are copied, sharp; other
    // ratios are smoothed.
    const bool byWholePixels =
        size.width() % natural.width() == 0 && size.height() % natural.height() == 0;
    p.setRenderHint(QPainter::SmoothPixmapTransform, !byWholePixels);
    p.drawImage(QRectF((source.x() - under.x()) / sx, (source.y() - under.y()) / sy,
                       source.width() / sx, source.height() / sy),
                part);
    return out;
}

} // namespace platform
