#pragma once

#include "platform/pictures/picturefile.h"
#include "platform/pictures/rowdecoder.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

namespace platform {

/// Our decoder of BMP files (and RLE ones, which are BMPs with RLE4 or RLE8 codes): every kind
/// the loader accepts, that is the Windows headers of 40, 108 and 124 bytes and the OS/2 ones of
/// 12 and 64, 1, 4, 8, 16, 24 and 32 bits a pixel, bit fields, RLE4 and RLE8 with their deltas,
/// and top-down rows. It decodes row by row into an ImageSink, so a thumbnail of a bitmap of any
/// size holds the thumbnail and a window of the file, never the bitmap.
///
/// What it shows: palette indices beyond the palette, and the pixels an RLE bitmap skips, are
/// black; 16- and 32-bit colours are widened from their masks to 8 bits a channel; a 32-bit bitmap
/// has an alpha channel only when its header gives it one through a bit-field mask.
///
/// A part (decodeRegion) of an uncompressed bitmap reads the part's rows alone; of an RLE one,
/// it follows the codes up to the part's last row.
class BmpDecoder final : public RowDecoder {
public:
    /// Reads the headers and the palette. isValid() is false for a header this decoder does not
    /// read (unknown size, bit count or compression, more than one plane, a palette longer than
    /// its bit count allows). size() is positive, also for a top-down bitmap.
    explicit BmpDecoder(const HostFile& file);

    bool hasAlpha() const override { return alphaMask_ != 0; }

private:
    qint64 bufferBytes() const override;
    QImage decodeInto(ImageSink& sink) const override;

    struct Mask {
        quint32 mask = 0;
        int shift = 0;
        quint32 max = 0;
        int operator()(quint32 pixel) const;
    };
    void setMasks(quint32 red, quint32 green, quint32 blue, quint32 alpha);

    bool topDown_ = false;
    int bitCount_ = 0;
    quint32 compression_ = 0;
    qint64 pixelsAt_ = 0;
    QList<QRgb> palette_;
    quint32 alphaMask_ = 0;
    Mask red_, green_, blue_, alpha_;
};

} // namespace platform
