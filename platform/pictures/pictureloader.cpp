#include "platform/pictures/pictureloader.h"

#include "platform/pictures/exifthumbnail.h"

#include "platform/core/error.h"
#include "platform/core/scheduler.h"
#include "platform/files/paths.h"
#include "platform/pictures/decodebudget.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/decodelimits.h"
#include "platform/pictures/metafilepicture.h"
#include "platform/pictures/picturefile.h"
#include "platform/pictures/rasterpicture.h"
#include "platform/pictures/sharedthumbnail.h"

#include <QCoreApplication>
#include <QImageReader>

#include <cmath>

namespace platform {

namespace {

// The icon size that LoadPicture's size argument asks for; 0 when the image keeps its own.
int iconSizeAsked(int size) {
    switch (size) {
    case 0:
        return 0;
    case 2:
        return 16;
    default:
        return 32;
    }
}

constexpr int LargeIcon = 32;

// The picture with the thumbnail that the desktop's thumbnailers made of its file as its display
// image, where the shared cache holds one that can stand for it; null otherwise.
PictureRef fromSharedThumbnail(RasterSource& source, QSize display) {
    // The desktop's thumbnailers write sRGB.
    QImage shared = colour::toScreen(
        sharedThumbnail(source.hostPath, source.identity, source.natural, display), {});
    if (shared.isNull())
        return nullptr;
    return std::make_shared<RasterPicture>(std::move(source), std::move(shared));
}

// Whose jobs the prefetches are. The cache is made before the first one, so that it outlives the
// scheduler's end, which waits for the decodes.
const void* prefetches() {
    static const char owner = 0;
    (void)DecodeCache::instance();
    return &owner;
}

} // namespace

QSize fitWithin(QSize natural, QSize box) {
    if (natural.isEmpty() || box.isEmpty())
        return natural.isEmpty() ? QSize() : natural;
    if (natural.width() <= box.width() && natural.height() <= box.height())
        return natural;
    const double scale =
        std::min(double(box.width()) / natural.width(), double(box.height()) / natural.height());
    const auto side = [scale](int length, int limit) {
        return std::clamp(int(std::lround(length * scale)), 1, limit);
    };
    return QSize(side(natural.width(), box.width()), side(natural.height(), box.height()));
}

PictureRef loadPicture(const QString& windowsPath, int size, int colourDepth, QSize displayBox) {
    if (windowsPath.isEmpty())
        return nullptr;
    return loadPictureFromHost(hostPath(windowsPath), size, colourDepth, displayBox);
}

namespace {

// What the loaders share: with decodeDisplay false a raster picture is made from its header
// alone, without a display image.
PictureRef load(const QByteArray& hostPath, int size, QSize displayBox, bool decodeDisplay) {
    if (hostPath.isEmpty())
        return nullptr;
    decodelimits::install();
    const HostFile file(hostPath);
    const PictureHeader header = readPictureHeader(file);

    RasterSource source = rasterSource(hostPath, file, header);
    QSize stored = header.size;
    switch (header.format) {
    case PictureFormat::Unknown:
        throw Error(err::InvalidPicture);
    case PictureFormat::Metafile: {
        // Metafiles are played, not decoded: the metafile player takes the file's bytes, and
        // plays them once at the display size, which becomes the picture's first image.
        if (!header.complete || file.size() > MaxMetafileBytes)
            throw Error(err::InvalidPicture);
        PictureRef picture;
        {
            // The file's bytes and what its parse makes of them, about as much again.
            const decodebudget::Reservation reserved(file.size() * 3);
            picture = makeMetafilePicture(file.readAt(0, file.size()));
        }
        picture->prepare(fitWithin(picture->naturalPixels(),
                                   displayBox.isEmpty() ? DefaultDisplayBox : displayBox));
        return picture;
    }
    case PictureFormat::Icon:
        source.imageIndex =
            chooseIcon(header.icons, iconSizeAsked(size) > 0 ? iconSizeAsked(size) : LargeIcon);
        if (source.imageIndex < 0)
            throw Error(err::InvalidPicture);
        stored = header.icons.at(source.imageIndex).size;
        break;
    default:
        break;
    }
    // The header decides before anything is allocated: a size beyond the pixel limit or a file
    // shorter than its header promises is refused here.
    if (!header.complete || !decodelimits::withinPixelLimit(stored))
        throw Error(err::InvalidPicture);

    // An icon's colours are those of the image chosen.
    if (header.format == PictureFormat::Icon)
        source.colours =
            colour::conversionFor(iconColourFacts(file, header.icons.at(source.imageIndex)));
    const QSize box = displayBox.isEmpty() ? DefaultDisplayBox : displayBox;
    if (header.format == PictureFormat::Bmp || header.format == PictureFormat::Gif) {
        // Our decoders read the header as the check above did, and scale as they decode.
        source.natural = stored;
        const QSize display = fitWithin(source.natural, box);
        if (!decodeDisplay)
            return std::make_shared<RasterPicture>(std::move(source), QImage());
        if (PictureRef shared = fromSharedThumbnail(source, display))
            return shared;
        QImage image = decodeFile(file, source, display);
        if (image.size() != display)
            throw Error(err::InvalidPicture);
        return std::make_shared<RasterPicture>(std::move(source), std::move(image));
    }

    const std::unique_ptr<QIODevice> device = readerDevice(file, header.format);
    if (!device)
        throw Error(err::InvalidPicture);
    QImageReader reader(device.get(), qtFormatName(header.format));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (header.format == PictureFormat::Icon) {
        if (!reader.jumpToImage(source.imageIndex))
            throw Error(err::InvalidPicture);
    } else if (reader.size() != stored) {
        // Qt's decoder must read the header as we do: it reports no size for a header it will
        // refuse.
        throw Error(err::InvalidPicture);
    }
    source.transposed = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    source.natural = source.transposed ? stored.transposed() : stored;
    if (header.format == PictureFormat::Icon && iconSizeAsked(size) > 0)
        source.natural = QSize(iconSizeAsked(size), iconSizeAsked(size));

    const QSize display = fitWithin(source.natural, box);
    if (!decodeDisplay)
        return std::make_shared<RasterPicture>(std::move(source), QImage());
    // A thumbnail that the desktop's thumbnailers already made, or a camera's embedded one, where
    // it is big enough, spares the decode of the photo.
    if (header.format == PictureFormat::Jpeg) {
        if (PictureRef shared = fromSharedThumbnail(source, display))
            return shared;
        // A camera's thumbnail (sRGB) stands in only until the photo's own decode is made
        // (Picture::restoreDisplay): an editor may have changed the photo and kept it.
        const QImage thumbnail = colour::toScreen(
            exifThumbnail(file, source.natural, display, reader.transformation()), {});
        if (!thumbnail.isNull())
            return std::make_shared<RasterPicture>(std::move(source), thumbnail, true);
    }
    QImage image = decodeFromFirstScans(file, source, display);
    if (image.isNull())
        image = readWithQt(reader, source, display);
    if (image.size() != display)
        throw Error(err::InvalidPicture);
    return std::make_shared<RasterPicture>(std::move(source), std::move(image));
}

} // namespace

PictureRef loadPictureFromHost(const QByteArray& hostPath, int size, int colourDepth,
                               QSize displayBox) {
    (void)colourDepth;
    return load(hostPath, size, displayBox, true);
}

PictureRef loadPictureForViewer(const QByteArray& hostPath) {
    return load(hostPath, 0, {}, false);
}

void prefetchFull(const PictureRef& picture) {
    if (!picture)
        return;
    const std::weak_ptr<const Picture> weak = picture;
    Scheduler::program().post(
        Lane::Decode, Priority::Prefetch,
        [weak] {
            if (const PictureRef p = weak.lock())
                p->prepare(p->naturalPixels());
        },
        prefetches());
}

void cancelPrefetches() {
    Scheduler::program().drop(prefetches());
}

void waitForPrefetches() {
    Scheduler::program().waitFor(prefetches());
}

} // namespace platform
