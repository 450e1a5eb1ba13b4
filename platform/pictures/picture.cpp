/*
 * Derives a picture's pixel sizes and cut regions from what its subclass supplies, and wraps an
 * image in memory as such a picture. The default regionAt() draws the whole size through imageAt()
 * before cutting, so its cost follows that size. The wrapped image is never changed; other sizes
 * are scaled from it on each call.
 */
#include "platform/pictures/picture.h"

#include "platform/core/twips.h"
#include "platform/pictures/pictureloader.h"

#include <QPainter>

#include <cmath>

namespace platform {

QSize Picture::naturalPixels() const {
    return QSize(static_cast<int>(std::lround(hiMetricToPixels(widthHiMetric()))),
                 static_cast<int>(std::lround(hiMetricToPixels(heightHiMetric()))));
}

QSize Picture::displaySizeFor(QSize box) const {
    // An empty box sets no limit: the natural size comes back.
    return fitWithin(naturalPixels(), box);
}

QImage Picture::regionAt(QSize size, QRect region) const {
    const QRect whole(QPoint(0, 0), size);
    // Clipped first, since QImage::copy() would pad whatever lies outside: at 100 x 80, a 20 x 20
    // region from (90, 70) becomes 10 x 10.
    region &= whole;
    if (region.isEmpty())
        return {};
    const QImage image = imageAt(size);
    return region == whole || image.isNull() ? image : image.copy(region);
}

namespace {

class ImagePicture final : public Picture {
public:
    explicit ImagePicture(QImage image)
        : image_(std::move(image)) {}
    // Its size in logical pixels: an image made for a screen of device pixel ratio 2 has twice
    // the pixels of the picture it holds.
    double widthHiMetric() const override {
        return pixelsToHiMetric(image_.deviceIndependentSize().width());
    }
    double heightHiMetric() const override {
        return pixelsToHiMetric(image_.deviceIndependentSize().height());
    }
    QImage imageAt(QSize size) const override {
        // Compared in stored pixels, not logical ones.
        if (size == image_.size() || image_.isNull())
            return image_;
        return image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage keptImage() const override { return image_; }

private:
    QImage image_;
};

} // namespace

PictureRef pictureFromImage(const QImage& image) {
    return std::make_shared<ImagePicture>(image);
}

} // namespace platform
