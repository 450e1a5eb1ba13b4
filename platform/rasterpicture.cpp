#include "platform/rasterpicture.h"

#include "platform/decodecache.h"
#include "platform/decodelimits.h"
#include "platform/error.h"
#include "platform/twips.h"

#include <QImageReader>

namespace platform {

QImage decodeRaster(const RasterSource& source, QSize size) {
    if (!decodelimits::withinPixelLimit(size))
        return {};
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
        // The decoder scales the picture as stored; the orientation is applied after.
        reader.setScaledSize(source.transposed ? size.transposed() : size);
        const QImage image = reader.read();
        return image.size() == size ? image : QImage();
    } catch (const Error&) {
        return {};
    }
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
        }
        return;
    }
    (void)imageAt(size);
}

} // namespace platform
