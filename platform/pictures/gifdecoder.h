#pragma once

#include "platform/pictures/picturefile.h"
#include "platform/pictures/rowdecoder.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

namespace platform {

/// Our decoder of a GIF's first frame: the logical screen is the picture, the first image is
/// drawn on it through its local palette or else the global one, interlaced or not, and the
/// colour its graphic control extension names transparent shows through. Its LZW data is
/// decoded row by row into an ImageSink, so a thumbnail of a screen of any size holds the
/// thumbnail, one row of the image and the LZW table, never the screen.
///
/// What it shows where the file says nothing: the screen outside the image, and the rows of an
/// image whose data ends early, are transparent when the image has a transparent colour and
/// black otherwise; an index beyond the palette (or any index with no palette at all) is black.
///
/// A part (decodeRegion) keeps the rows inside it as they are decoded, and the decode stops after
/// its last row when the image is not interlaced.
class GifDecoder final : public RowDecoder {
public:
    /// Reads the headers up to the first image's LZW data. isValid() is false when there is no
    /// image or a header field is out of range. size() is the logical screen's.
    explicit GifDecoder(const HostFile& file);

    bool hasAlpha() const override { return transparent_ >= 0; }

private:
    qint64 bufferBytes() const override;
    QImage decodeInto(ImageSink& sink) const override;

    QRect frame_;
    bool interlaced_ = false;
    int transparent_ = -1;
    int minimumCodeSize_ = 0;
    qint64 dataAt_ = 0;
    QList<QRgb> palette_;
};

} // namespace platform
