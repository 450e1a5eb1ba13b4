#include "platform/pictures/metafilepicture.h"

#include "metafile/metafile.h"
#include "platform/core/error.h"
#include "platform/pictures/decodebudget.h"
#include "platform/pictures/decodelimits.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

class MetafilePicture final : public Picture {
public:
    explicit MetafilePicture(metafile::Metafile metafile)
        : metafile_(std::move(metafile)) {}

    double widthHiMetric() const override { return metafile_.sizeHiMetric().width(); }
    double heightHiMetric() const override { return metafile_.sizeHiMetric().height(); }

    QImage imageAt(QSize devicePixels) const override {
        {
            QMutexLocker lock(&mutex_);
            if (!last_.isNull() && last_.size() == devicePixels)
                return last_;
        }
        // Played outside the lock, so that two sizes can be made at once on two workers, each
        // within the decode budget: the image and what the painter draws through.
        QImage image;
        {
            // A size beyond the pixel limit, or not a size at all, is refused by the player
            // before it allocates anything.
            const bool drawable = decodelimits::withinPixelLimit(devicePixels);
            const decodebudget::Reservation reserved(
                drawable ? qint64(devicePixels.width()) * devicePixels.height() * 8 : 0);
            image = metafile_.render(devicePixels);
        }
        QMutexLocker lock(&mutex_);
        last_ = image;
        return image;
    }

    QImage regionAt(QSize devicePixels, QRect region) const override {
        // Played into the region alone: a frame of several metres shows any window of it.
        return metafile_.renderRegion(devicePixels, region);
    }

    QImage keptImage() const override {
        QMutexLocker lock(&mutex_);
        return last_;
    }

private:
    const metafile::Metafile metafile_;
    mutable QMutex mutex_;
    mutable QImage last_;
};

} // namespace

PictureRef makeMetafilePicture(QByteArray bytes) {
    std::optional<metafile::Metafile> metafile = metafile::Metafile::parse(bytes);
    if (!metafile)
        throw Error(err::InvalidPicture);
    return std::make_shared<MetafilePicture>(std::move(*metafile));
}

} // namespace platform
