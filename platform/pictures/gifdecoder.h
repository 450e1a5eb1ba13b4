#pragma once

#include "platform/pictures/picturefile.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

namespace platform {

class ImageSink;

/// Our decoder of a GIF's first frame: the logical screen is the picture, the first image is
/// drawn on it through its local palette or else the global one, interlaced or not, and the
/// colour its graphic control extension names transparent shows through. Its LZW data is
/// decoded row by row into an ImageSink, so a thumbnail of a screen of any size holds the
/// thumbnail, one row of the image and the LZW table, never the screen.
///
/// What it shows where the file says nothing: the screen outside the image, and the rows of an
/// image whose data ends early, are transparent when the image has a transparent colour and
/// black otherwise; an index beyond the palette (or any index with no palette at all) is black.
class GifDecoder {
public:
    /// Reads the headers up to the first image's LZW data. isValid() is false when there is no
    /// image or a header field is out of range.
    explicit GifDecoder(const HostFile& file);

    bool isValid() const { return valid_; }
    /// The logical screen's size.
    QSize size() const { return size_; }
    bool hasAlpha() const { return transparent_ >= 0; }

    /// The bytes the decode at target holds, for the decode budget.
    qint64 workingBytes(QSize target) const;
    /// The first frame at target (at most the screen's size in each direction); null when
    /// target cannot be allocated.
    QImage decode(QSize target) const;
    /// The part of the screen inside region (within its size) at its own size: the rows are
    /// decoded as they come and only the part's are kept; the decode stops after the part's last
    /// row (when the image is not interlaced).
    QImage decodeRegion(QRect region) const;
    /// The bytes decodeRegion holds.
    qint64 regionBytes(QRect region) const;

private:
    QImage decodeInto(ImageSink& sink) const;

    const HostFile& file_;
    bool valid_ = false;
    QSize size_;
    QRect frame_;
    bool interlaced_ = false;
    int transparent_ = -1;
    int minimumCodeSize_ = 0;
    qint64 dataAt_ = 0;
    QList<QRgb> palette_;
};

} // namespace platform
