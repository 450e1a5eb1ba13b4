#pragma once

#include "platform/pictures/picturefile.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

namespace platform {

class ImageSink;

/// Our decoder of BMP files (and RLE ones, which are BMPs with RLE4 or RLE8 codes): every kind
/// the loader accepts, that is the Windows headers of 40, 108 and 124 bytes and the OS/2 ones of
/// 12 and 64, 1, 4, 8, 16, 24 and 32 bits a pixel, bit fields, RLE4 and RLE8 with their deltas,
/// and top-down rows. It decodes row by row into an ImageSink, so a thumbnail of a bitmap of any
/// size holds the thumbnail and a window of the file, never the bitmap.
///
/// What it shows: palette indices beyond the palette, and the pixels an RLE bitmap skips, are
/// black; 16- and 32-bit colours are widened from their masks to 8 bits a channel; a 32-bit bitmap
/// has an alpha channel only when its header gives it one through a bit-field mask.
class BmpDecoder {
public:
    /// Reads the headers and the palette. isValid() is false for a header this decoder does not
    /// read (unknown size, bit count or compression, more than one plane, a palette longer than
    /// its bit count allows).
    explicit BmpDecoder(const HostFile& file);

    bool isValid() const { return valid_; }
    /// The bitmap's size in pixels (positive, also for a top-down one).
    QSize size() const { return size_; }
    bool hasAlpha() const { return alphaMask_ != 0; }

    /// The bytes the decode at target holds, for the decode budget.
    qint64 workingBytes(QSize target) const;
    /// The bitmap at target (at most its size in each direction); null when it cannot be decoded
    /// or target cannot be allocated.
    QImage decode(QSize target) const;
    /// The part of the bitmap inside region (within its size) at its own size: an uncompressed
    /// bitmap reads the part's rows alone, an RLE one follows its codes up to the part's last row.
    QImage decodeRegion(QRect region) const;
    /// The bytes decodeRegion holds.
    qint64 regionBytes(QRect region) const;

private:
    QImage decodeInto(ImageSink& sink) const;

    struct Mask {
        quint32 mask = 0;
        int shift = 0;
        quint32 max = 0;
        int operator()(quint32 pixel) const;
    };
    void setMasks(quint32 red, quint32 green, quint32 blue, quint32 alpha);

    const HostFile& file_;
    bool valid_ = false;
    QSize size_;
    bool topDown_ = false;
    int bitCount_ = 0;
    quint32 compression_ = 0;
    qint64 pixelsAt_ = 0;
    QList<QRgb> palette_;
    quint32 alphaMask_ = 0;
    Mask red_, green_, blue_, alpha_;
};

} // namespace platform
