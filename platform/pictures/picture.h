#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace platform {

class Picture;
/// Pictures are shared by reference: a thumbnail and the viewer hold the same object.
/// The empty picture is a null reference.
using PictureRef = std::shared_ptr<const Picture>;

/// A picture as the toolkit holds it: its natural size, and the means to draw it at any size.
/// Subclasses (raster files, metafiles, drawn images) decide how a size is produced; none keeps
/// a full decode of a photo for longer than the bounded cache allows.
class Picture {
public:
    virtual ~Picture() = default;

    /// Natural size in HiMetric (0.01 mm), after the EXIF orientation is applied.
    virtual double widthHiMetric() const = 0;
    virtual double heightHiMetric() const = 0;

    /// The natural size in device-independent pixels (96 to the inch).
    QSize naturalPixels() const;

    /// The picture at a size in device pixels. Thread-safe; a raster picture returns its prepared
    /// display image when that has the size asked, and otherwise decodes (scaled, or full through
    /// the bounded cache); a metafile plays its records at that size. A picture whose file can no
    /// longer be decoded gives a null image.
    virtual QImage imageAt(QSize devicePixels) const = 0;

    /// The picture drawn at a size in device pixels, cut to a region of that size: what a window
    /// shows of a picture bigger than itself. Where the format allows it only the region is
    /// decoded (JPEG), and a metafile plays only the region, so that the cost follows the region
    /// and not the picture. Null when the region is empty or the picture can no longer be
    /// decoded. Thread-safe.
    virtual QImage regionAt(QSize devicePixels, QRect region) const;

    /// The state of the file the picture's pixels are decoded from, as it is now (its size and
    /// time, or that it is gone): a part decoded while the file was in another state is not the
    /// file's any more. Empty for a picture that reads no file once it is loaded. Reads the file
    /// system; thread-safe.
    virtual QByteArray fileState() const { return {}; }

    /// The image the picture keeps at hand (its display image, at whatever size it was made);
    /// never decodes. Null when it keeps none.
    virtual QImage keptImage() const { return {}; }

    /// The size at which the picture is best drawn into a box of device pixels that it will be
    /// stretched to: a raster picture's display size (fitted within the box, never bigger than
    /// the picture); a vector picture plays at the box itself.
    virtual QSize displaySizeFor(QSize box) const;

    /// Makes imageAt(devicePixels) cheap from now on. Meant to run on a worker thread.
    virtual void prepare(QSize devicePixels) const { (void)imageAt(devicePixels); }

    /// What to draw at a size, for a paint: imageAt(), except that a display image whose pixels
    /// were given back is not decoded on the painting thread; it gives a null image until
    /// restoreDisplay() has run.
    virtual QImage imageForPaint(QSize devicePixels) const { return imageAt(devicePixels); }

    /// The bytes of pixels that the picture keeps for display and could give back; 0 for one
    /// that keeps none.
    virtual qint64 displayBytes() const { return 0; }
    /// Gives the display image's pixels back. The picture stays whole (its size, its file); only
    /// its pixels go, until restoreDisplay(). Thread-safe.
    virtual void releaseDisplay() const {}
    /// Whether the display image's pixels were given back and are not decoded again yet.
    virtual bool displayReleased() const { return false; }
    /// Whether the display image stands in for the file's own picture (a camera's embedded
    /// thumbnail, which an editor may have left as it was) until restoreDisplay() decodes it.
    virtual bool displayStandsIn() const { return false; }
    /// Decodes the display image again at the size it had. Meant to run on a worker thread; a
    /// file that no longer decodes leaves the picture showing nothing, and gives false.
    virtual bool restoreDisplay() const { return true; }
};

/// A picture of an image in memory (a picture box's persistent image, a design image), its natural
/// size being the image's size in pixels at 96 dots to the inch.
PictureRef pictureFromImage(const QImage& image);

} // namespace platform
