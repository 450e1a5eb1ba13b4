#pragma once

#include "platform/pictures/colour.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QSize>

#include <functional>
#include <optional>

namespace platform {

/// What a raster picture needs to find its file again and decode it at any size.
struct RasterSource {
    QByteArray hostPath;
    FileIdentity identity; ///< the file as it was loaded
    PictureFormat format = PictureFormat::Unknown;
    int imageIndex = 0;          ///< the image of an icon or cursor file
    bool transposed = false;     ///< the EXIF orientation swaps width and height
    QSize natural;               ///< in pixels, after the orientation
    qint64 coefficientBytes = 0; ///< a multi-scan JPEG's coefficients (PictureHeader)
    colour::Conversion colours;  ///< from what the file says of its colours to the screen's
};

/// The source of a file as its header describes it: its path, its state, its format and its
/// coefficients, and its stored size as the natural one (before any EXIF orientation).
RasterSource rasterSource(const QByteArray& hostPath, const HostFile& file,
                          const PictureHeader& header);

/// Decodes an open file of the source's format at a size given after the orientation, within a
/// reservation of the decode budget (decodebudget.h) for what the decode holds, its colours
/// converted to the screen's (colour.h). BMP and GIF go
/// through our decoders, which scale as they decode; JPEG through Qt's, which scales by libjpeg's
/// DCT scaling; an icon's image (at most MaxIconSide a side) is decoded by Qt and then scaled.
/// Null when the file does not decode as its header promised. Throws nothing.
QImage decodeFile(const HostFile& file, const RasterSource& source, QSize size);
/// A progressive JPEG at a size that libjpeg decodes at an eighth of the picture's, made from
/// the file's DC scans alone (jpegprogressive.h), with the pixels decodeFile gives; null when the
/// file is of another kind, the size needs more than the DC values, or the file is not one whose
/// DC scans are read here: decodeFile, or readWithQt, then decodes it whole.
QImage decodeFromFirstScans(const HostFile& file, const RasterSource& source, QSize size);
/// The same through a reader of Qt's already open on a JPEG or icon file (the loader's, which
/// read its header): the read at size within a reservation of the decode budget.
QImage readWithQt(QImageReader& reader, const RasterSource& source, QSize size);

/// Opens the source's file with the reader for its format (the EXIF orientation applied, the
/// icon's image chosen) and returns what read makes of it. A null image when the file is gone or
/// is no longer the file that was loaded (its size or time changed). Throws nothing.
QImage readSource(const RasterSource& source, const std::function<QImage(QImageReader&)>& read);

/// Decodes the source's file at a size given after the orientation: scaled by the decoder (a JPEG
/// by libjpeg's DCT scaling, so the full size is never in memory). A null image when the size
/// exceeds the pixel limit, or the file is gone, is no longer the file that was loaded (its size
/// or time changed), or no longer decodes. Thread-safe; throws nothing.
QImage decodeRaster(const RasterSource& source, QSize size);

/// A picture decoded from a raster file (BMP, RLE, JPEG, GIF, icon, cursor). It keeps its small
/// display image; every other size is decoded from the file on demand and kept, while room
/// lasts, in the process-wide DecodeCache, the full decode for the viewer among them.
class RasterPicture final : public Picture {
public:
    /// A display image at most this big (512 x 512 at 32 bits) is kept with the picture by
    /// prepare(); bigger ones go to the shared cache.
    static constexpr qint64 DisplayImageMaxBytes = qint64(1) << 20;

    /// standIn: the display image is not decoded from the file (a camera's thumbnail) and
    /// stands in only until restoreDisplay().
    RasterPicture(RasterSource source, QImage display, bool standIn = false);

    double widthHiMetric() const override;
    double heightHiMetric() const override;
    /// The display image when it has the size asked; else, through the cache, a scaled decode for
    /// a size within the natural size, the full decode for the natural size, and the full decode
    /// enlarged for a bigger one. Null when the file can no longer be decoded.
    QImage imageAt(QSize devicePixels) const override;
    /// A small size becomes the new display image; the natural size or a big one is decoded
    /// into the cache.
    void prepare(QSize devicePixels) const override;
    QImage imageForPaint(QSize devicePixels) const override;
    qint64 displayBytes() const override;
    void releaseDisplay() const override;
    bool displayReleased() const override;
    /// Decodes the file's own display image where its pixels were given back or a stand-in
    /// holds their place.
    bool restoreDisplay() const override;
    bool displayStandsIn() const override;
    /// A region at the natural size is decoded alone where the format allows (regiondecode.h),
    /// and not kept in the cache; at a bigger size (a screen of more device pixels than logical
    /// ones) the region of the natural size under it is enlarged. The region comes from the file
    /// as it is now: one replaced since it was loaded by another picture gives that picture's
    /// region, drawn at the size this one has (its place in the window is this one's); one that
    /// is gone or no longer a picture gives a null image.
    QImage regionAt(QSize devicePixels, QRect region) const override;
    QByteArray fileState() const override;
    QImage keptImage() const override;

    const RasterSource& source() const { return source_; }

private:
    /// The picture the file holds now when it is no longer the one loaded: null when it is gone
    /// or does not load; std::nullopt while the file is as it was.
    std::optional<PictureRef> replacement() const;
    QImage decodeAt(QSize size) const;
    QByteArray cacheKey(QSize size) const;

    const RasterSource source_;
    QByteArray keyPrefix_;
    mutable QMutex mutex_;
    mutable QImage display_;
    mutable QSize released_; ///< the size of the display image whose pixels were given back
    mutable bool standIn_;   ///< the display image is not the file's own decode
    /// The file's last replacement met, and the state it was loaded from.
    mutable FileIdentity replacedAs_;
    mutable PictureRef replacedBy_;
};

} // namespace platform
