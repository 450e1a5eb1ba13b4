/*
 * Turns spans of decoded pixels into one image, either by copying them or by spreading each pixel
 * over a grid of running sums. put() clips a span to the window and picks the path; take() hands
 * over the copy or rounds the sums into pixels. When downscaling, a span given twice counts twice.
 * A sink whose sizes were refused or whose memory was not granted drops its input and yields a
 * null image.
 */
#include "platform/pictures/imagesink.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace platform {

namespace {

// Where a source pixel of an axis falls on the target's: it starts in target pixel first and
// covers share of it (in target pixels), and rest of the next one.
struct Split {
    int first;
    double share;
    double rest;
};

// The exact split in integers: source pixel i covers [i * t, (i + 1) * t) in units of 1 / s
// target pixels, and target pixel j covers [j * s, (j + 1) * s).
Split splitOf(qint64 i, qint64 s, qint64 t) {
    // With s = 5 and t = 2, source pixel 2 runs from 4 to 6 and target pixel 0 ends at 5, so share
    // and rest are both 1 / 5. The products are 64-bit because two large sides can pass 32 bits.
    const qint64 start = i * t;
    const qint64 first = start / s;
    const qint64 inFirst = std::min(start + t, (first + 1) * s) - start;
    return Split{int(first), double(inFirst) / double(s), double(t - inFirst) / double(s)};
}

} // namespace

ImageSink::ImageSink(QSize source, QRect window, bool alpha)
    : source_(source)
    , window_(window)
    , target_(window.size())
    , alpha_(alpha)
    , direct_(true) {
    if (source.isEmpty() || window.isEmpty() || !QRect(QPoint(0, 0), source).contains(window))
        return;
    image_ = QImage(window.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!image_.isNull())
        image_.fill(alpha ? 0u : 0xFF000000u);
}

ImageSink::ImageSink(QSize source, QSize target, bool alpha)
    : source_(source)
    , window_(QPoint(0, 0), source)
    , target_(target)
    , alpha_(alpha)
    , direct_(target == source) {
    // Enlarging is refused because the split allows for two target pixels at most in each
    // direction. The early return leaves both stores empty, which isValid() reports.
    if (source.isEmpty() || target.isEmpty() || target.width() > source.width() ||
        target.height() > source.height())
        return;
    if (direct_) {
        image_ = QImage(source, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (!image_.isNull())
            image_.fill(alpha ? 0u : 0xFF000000u);
        return;
    }
    try {
        sums_.assign(size_t(target.width()) * size_t(target.height()) * 4, 0.0);
    } catch (const std::bad_alloc&) {
        sums_.clear();
    }
}

qint64 ImageSink::bytesFor(QSize source, QSize target) {
    const qint64 pixels = qint64(target.width()) * target.height();
    // The sums, and the image made from them at the end.
    return target == source ? pixels * 4 : pixels * (4 * qint64(sizeof(double)) + 4);
}

bool ImageSink::isValid() const {
    return direct_ ? !image_.isNull() : !sums_.empty();
}

void ImageSink::put(int y, int x, int n, const QRgb* argb) {
    if (!isValid() || y < window_.top() || y > window_.bottom() || n <= 0)
        return;
    // The source pointer moves with x to keep colours in their columns: with the window's left at
    // 10, a span of 20 from 4 skips 6 pixels and keeps 14.
    if (x < window_.left()) {
        argb += window_.left() - x;
        n -= window_.left() - x;
        x = window_.left();
    }
    n = std::min(n, window_.right() + 1 - x);
    if (n <= 0)
        return;
    if (!direct_) {
        accumulate(y, x, n, argb);
        return;
    }
    QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(y - window_.top())) + (x - window_.left());
    if (alpha_) {
        std::copy(argb, argb + n, line);
    } else {
        // RGB32 expects a top byte of 0xFF, whatever alpha the decoder passed.
        for (int i = 0; i < n; ++i)
            line[i] = argb[i] | 0xFF000000u;
    }
}

void ImageSink::accumulate(int y, int x, int n, const QRgb* argb) {
    const qint64 sw = source_.width();
    const qint64 tw = target_.width();
    const Split row = splitOf(y, source_.height(), target_.height());
    const int rows = row.rest > 0 && row.first + 1 < target_.height() ? 2 : 1;
    // In the last target row the second pointer is just past the sums; rows is then 1, so it is
    // not followed.
    double* const lines[2] = {sums_.data() + size_t(row.first) * size_t(tw) * 4,
                              sums_.data() + size_t(row.first + 1) * size_t(tw) * 4};
    const double rowShare[2] = {row.share, row.rest};

    // Walks the columns in integers as splitOf does: the source pixel at column c starts at
    // first * sw + offset (in units of 1 / sw target pixels).
    const qint64 start = qint64(x) * tw;
    qint64 first = start / sw;
    qint64 offset = start - first * sw;
    const double unit = 1.0 / double(sw);
    for (int i = 0; i < n; ++i) {
        const QRgb p = argb[i];
        // Colours are weighted by alpha so that a transparent pixel's hidden colour does not tint
        // the average. Without an alpha channel the pixel's own alpha is ignored.
        const double a = alpha_ ? qAlpha(p) : 255.0;
        const double k = a / 255.0;
        const double channels[4] = {qRed(p) * k, qGreen(p) * k, qBlue(p) * k, a};
        const qint64 inFirst = std::min(tw, sw - offset);
        const double shares[2] = {double(inFirst) * unit, double(tw - inFirst) * unit};
        const int columns = inFirst < tw && first + 1 < tw ? 2 : 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const double w = rowShare[r] * shares[c];
                double* sum = lines[r] + (first + c) * 4;
                sum[0] += channels[0] * w;
                sum[1] += channels[1] * w;
                sum[2] += channels[2] * w;
                sum[3] += channels[3] * w;
            }
        offset += tw;
        // One subtraction is enough: offset starts below sw and tw is at most sw, so their sum is
        // below 2 * sw.
        if (offset >= sw) {
            offset -= sw;
            ++first;
        }
    }
}

QImage ImageSink::take() {
    if (direct_)
        return std::exchange(image_, QImage());
    if (sums_.empty())
        return {};
    QImage image(target_, alpha_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto level = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = 0; y < target_.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double* sum = sums_.data() + size_t(y) * size_t(target_.width()) * 4;
        for (int x = 0; x < target_.width(); ++x, sum += 4) {
            if (alpha_) {
                // A premultiplied colour must not exceed its alpha, and floating-point error in
                // the sums could lift it just above, hence the cap.
                const int a = level(sum[3]);
                line[x] = qRgba(std::min(level(sum[0]), a), std::min(level(sum[1]), a),
                                std::min(level(sum[2]), a), a);
            } else {
                line[x] = qRgb(level(sum[0]), level(sum[1]), level(sum[2]));
            }
        }
    }
    // clear() alone keeps the capacity; shrinking asks for the memory back while the caller holds
    // the image.
    sums_.clear();
    sums_.shrink_to_fit();
    return image;
}

} // namespace platform
