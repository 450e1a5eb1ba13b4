#include "platform/pictures/rasterpicture.h"

#include "platform/core/decodecancel.h"
#include "platform/core/error.h"
#include "platform/core/twips.h"
#include "platform/pictures/bmpdecoder.h"
#include "platform/pictures/decodebudget.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/decodelimits.h"
#include "platform/pictures/gifdecoder.h"
#include "platform/pictures/jpegprogressive.h"
#include "platform/pictures/jpegregion.h"
#include "platform/pictures/pictureloader.h"
#include "platform/pictures/regiondecode.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace platform {

namespace {

// Reads the reader's image at size (given after the orientation). A decoder that scales as it
// decodes (JPEG: libjpeg's DCT scaling) is asked for the size; an icon's image is decoded at its
// own size and scaled after. A palette shorter than its pixels' indices is filled up with black,
// as the toolkit shows them, so that no later drawing reads past it. Null when the read fails.
QImage readAtSize(QImageReader& reader, QSize size, bool transposed) {
    // The decoder scales the picture as stored; the orientation is applied after.
    QImage image;
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(transposed ? size.transposed() : size);
        image = reader.read();
    } else if (!reader.read(&image)) {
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

} // namespace

namespace {

// A reader of Qt's decoder for the source's format over an open file, at its picture (the chosen
// image of an icon), and what read() makes of it; null when the file has no such picture.
QImage readFile(const HostFile& file, const RasterSource& source,
                const std::function<QImage(QImageReader&)>& read) {
    decodelimits::install();
    // The descriptor is shared with any reader opened on the file before: start from its top.
    const std::unique_ptr<QIODevice> device = readerDevice(file, source.format);
    if (!device || !device->seek(0))
        return {};
    QImageReader reader(device.get(), qtFormatName(source.format));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (source.format == PictureFormat::Icon && !reader.jumpToImage(source.imageIndex))
        return {};
    return read(reader);
}

} // namespace

RasterSource rasterSource(const QByteArray& hostPath, const HostFile& file,
                          const PictureHeader& header) {
    RasterSource source;
    source.hostPath = hostPath;
    source.identity = file.identity();
    source.format = header.format;
    source.coefficientBytes = header.coefficientBytes;
    source.natural = header.size;
    source.colours = colour::conversionFor(header.colours);
    return source;
}

QImage readSource(const RasterSource& source, const std::function<QImage(QImageReader&)>& read) {
    try {
        const HostFile file(source.hostPath);
        if (file.identity() != source.identity)
            return {};
        return readFile(file, source, read);
    } catch (const Error&) {
        return {};
    }
}

namespace {

// What a decode through Qt holds: the image the decoder makes (a JPEG's at the smallest of
// libjpeg's scales of 1/1 to 1/8 that is still at least size, an icon's at its own size, both at
// 4 bytes a pixel or, converted, twice that), the image scaled from it, a multi-scan JPEG's
// coefficients, and a megabyte for the library's rows and tables.
qint64 qtDecodeBytes(const RasterSource& source, QSize size) {
    const QSize natural = source.natural;
    qint64 decoded = 0;
    if (source.format == PictureFormat::Jpeg) {
        qint64 scale = 1;
        while (scale < 8 && natural.width() / (2 * scale) >= size.width() &&
               natural.height() / (2 * scale) >= size.height())
            scale *= 2;
        decoded =
            ((natural.width() + scale - 1) / scale) * ((natural.height() + scale - 1) / scale) * 4;
    } else {
        // An icon's natural size is the one asked for; its image may be bigger, up to the bound.
        decoded = qint64(MaxIconSide) * MaxIconSide * 8;
    }
    const qint64 scaled = size == natural ? 0 : qint64(size.width()) * size.height() * 4;
    return decoded + scaled + source.coefficientBytes + (qint64(1) << 20);
}

template <typename Decoder>
QImage decodeOurs(const HostFile& file, const RasterSource& source, QSize size) {
    const Decoder decoder(file);
    if (!decoder.isValid() || decoder.size() != source.natural)
        return {};
    const decodebudget::Reservation reserved(decoder.workingBytes(size));
    return colour::toScreen(decoder.decode(size), source.colours);
}

} // namespace

namespace {

// Whether Qt's reader decodes a JPEG of the stored size at scaled through libjpeg's scale of 1/8:
// it takes the smallest of the scales M/8 that is not below the ratio of the sizes.
bool readAtAnEighth(QSize stored, QSize scaled) {
    if (stored.isEmpty() || scaled.isEmpty())
        return false;
    const double ratio = std::min(double(stored.width()) / scaled.width(),
                                  double(stored.height()) / scaled.height());
    return std::ceil(8 / ratio) <= 1;
}

} // namespace

namespace {

// A CMYK JPEG's inks decoded by libjpeg's DCT scaling and converted through its profile before
// they are scaled: Qt's reader would multiply them out first.
QImage readCmykJpeg(QImageReader& reader, const RasterSource& source, QSize size) {
    QIODevice* device = reader.device();
    const QImageIOHandler::Transformations t = reader.transformation();
    if (!device || !device->seek(0))
        return {};
    const QSize stored = source.transposed ? source.natural.transposed() : source.natural;
    QImage image = colour::toScreen(decodeJpegScaled(*device, stored,
                                                     source.transposed ? size.transposed() : size,
                                                     source.coefficientBytes),
                                    source.colours);
    if (image.isNull())
        return image;
    image = oriented(image, t);
    return image.size() == size
               ? image
               : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage decodeFromFirstScans(const HostFile& file, const RasterSource& source, QSize size) {
    if (source.format != PictureFormat::Jpeg || source.coefficientBytes == 0)
        return {};
    const QSize stored = source.transposed ? source.natural.transposed() : source.natural;
    if (!readAtAnEighth(stored, source.transposed ? size.transposed() : size))
        return {};
    jpeg::ProgressiveStream scans(file);
    if (!scans.valid())
        return {};
    // What the decode of the whole file would hold, less its coefficients, and the values kept
    // with the stream made of them in their place.
    const decodebudget::Reservation reserved(qtDecodeBytes(source, size) - source.coefficientBytes +
                                             scans.bytes());
    QByteArray stream = scans.stream();
    if (stream.isEmpty())
        return {};
    QBuffer buffer(&stream);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (reader.size() != stored)
        return {};
    if (source.colours.space == colour::Space::Cmyk) {
        const QImage image = readCmykJpeg(reader, source, size);
        return image.size() == size ? image : QImage();
    }
    const QImage image = readAtSize(reader, size, source.transposed);
    return image.size() == size ? colour::toScreen(image, source.colours) : QImage();
}

QImage decodeFile(const HostFile& file, const RasterSource& source, QSize size) {
    if (!decodelimits::withinPixelLimit(size) || size.width() > source.natural.width() ||
        size.height() > source.natural.height())
        return {};
    switch (source.format) {
    case PictureFormat::Bmp:
        return decodeOurs<BmpDecoder>(file, source, size);
    case PictureFormat::Gif:
        return decodeOurs<GifDecoder>(file, source, size);
    case PictureFormat::Jpeg:
        if (QImage image = decodeFromFirstScans(file, source, size); !image.isNull())
            return image;
        break;
    case PictureFormat::Icon:
        break;
    default:
        return {};
    }
    return readFile(file, source,
                    [&](QImageReader& reader) { return readWithQt(reader, source, size); });
}

QImage readWithQt(QImageReader& reader, const RasterSource& source, QSize size) {
    if (source.format == PictureFormat::Jpeg && source.colours.space == colour::Space::Cmyk) {
        const QImage image = readCmykJpeg(reader, source, size);
        return image.size() == size ? image : QImage();
    }
    const decodebudget::Reservation reserved(qtDecodeBytes(source, size));
    const QImage image = readAtSize(reader, size, source.transposed);
    return image.size() == size ? colour::toScreen(image, source.colours) : QImage();
}

QImage decodeRaster(const RasterSource& source, QSize size) {
    if (!decodelimits::withinPixelLimit(size))
        return {};
    try {
        const HostFile file(source.hostPath);
        if (file.identity() != source.identity)
            return {};
        return decodeFile(file, source, size);
    } catch (const Error&) {
        return {};
    }
}

RasterPicture::RasterPicture(RasterSource source, QImage display, bool standIn)
    : source_(std::move(source))
    , display_(std::move(display))
    , standIn_(standIn) {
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
    // A decode is in the colours of the screen it was made for.
    return keyPrefix_ + QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) +
           '@' + QByteArray::number(colour::screenProfileGeneration());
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
        size = standIn_ && !display_.isNull() ? display_.size() : released_;
    }
    if (!size.isValid())
        return true;
    const QImage image = decodeAt(size);
    if (image.isNull())
        return false;
    QMutexLocker lock(&mutex_);
    // Restored by another thread meanwhile: the first one stands.
    if (released_ == size || (standIn_ && display_.size() == size)) {
        display_ = image;
        released_ = QSize();
        standIn_ = false;
    }
    return true;
}

bool RasterPicture::displayStandsIn() const {
    QMutexLocker lock(&mutex_);
    return standIn_;
}

} // namespace platform

namespace platform {

QImage RasterPicture::keptImage() const {
    QMutexLocker lock(&mutex_);
    return display_;
}

QByteArray RasterPicture::fileState() const {
    const FileIdentity now = identityOf(source_.hostPath);
    return QByteArray::number(now.size) + ':' + QByteArray::number(now.mtimeNs);
}

std::optional<PictureRef> RasterPicture::replacement() const {
    const FileIdentity now = identityOf(source_.hostPath);
    if (now == source_.identity)
        return std::nullopt;
    if (now.size < 0)
        return PictureRef();
    {
        QMutexLocker lock(&mutex_);
        if (replacedAs_ == now)
            return replacedBy_;
    }
    // Loaded as the loader loads any file, its header checked first, with a display image of
    // one pixel: only its parts are ever wanted here.
    PictureRef picture;
    try {
        picture = loadPictureFromHost(source_.hostPath, 0, 0, QSize(1, 1));
    } catch (const Error&) {
        picture = nullptr;
    }
    if (decodecancel::requested())
        return PictureRef(); // the load was cut short: what it found says nothing of the file
    QMutexLocker lock(&mutex_);
    replacedAs_ = now;
    replacedBy_ = picture;
    return picture;
}

QImage RasterPicture::regionAt(QSize size, QRect region) const {
    const QRect whole(QPoint(0, 0), size);
    region &= whole;
    if (region.isEmpty())
        return {};
    if (const std::optional<PictureRef> now = replacement())
        return *now ? (*now)->regionAt(size, region) : QImage();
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
