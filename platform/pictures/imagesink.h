#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

namespace platform {

/// Where our own decoders (BMP, GIF) put their pixels as they decode them, row by row or span by
/// span, in any order: straight into an image of the picture's size, or averaged into a smaller
/// one, each source pixel adding its share of area to the one or two target pixels it covers in
/// each direction (a box filter, which is what a good downscale of a picture looks like). The
/// picture's size is never allocated for a smaller target: what is held is the target's sums,
/// however wide or tall the picture.
///
/// Or it keeps a window of the picture at its own size: the part a viewer shows, so that a
/// picture of any size costs the part's pixels.
///
/// Pixels come as non-premultiplied ARGB. A pixel never given stays black, transparent when the
/// image has an alpha channel.
class ImageSink {
public:
    /// target is at most source in each direction. alpha says whether the picture has an alpha
    /// channel: the image is then premultiplied ARGB (ARGB at the picture's size), else RGB32.
    ImageSink(QSize source, QSize target, bool alpha);
    /// The window of the picture (within source) at its own size: pixels outside it are dropped.
    ImageSink(QSize source, QRect window, bool alpha);

    /// What the sink allocates for these sizes, for the decode budget (a window: its size as
    /// target and as source).
    static qint64 bytesFor(QSize source, QSize target);

    /// False when the target could not be allocated.
    bool isValid() const;
    /// The rows and columns whose pixels are kept: the window, or the whole picture.
    QRect window() const { return window_; }

    /// Pixels x to x + n - 1 of source row y. Pixels outside the picture are ignored.
    void put(int y, int x, int n, const QRgb* argb);
    /// The image; the sink is empty after.
    QImage take();

private:
    void accumulate(int y, int x, int n, const QRgb* argb);

    QSize source_;
    QRect window_;
    QSize target_;
    bool alpha_;
    bool direct_;
    QImage image_; // the window's size, when the target is it
    // Otherwise four premultiplied channel sums a target pixel, each source pixel adding its
    // value times the area it covers of that pixel (in target pixels: a whole target pixel's
    // shares add up to 1).
    std::vector<double> sums_;
};

} // namespace platform
