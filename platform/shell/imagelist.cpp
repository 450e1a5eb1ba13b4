#include "platform/shell/imagelist.h"

#include "platform/core/error.h"

#include <QGuiApplication>

#include <algorithm>

namespace platform {

ImageList::ImageList(QObject* parent)
    : QObject(parent) {}

const ImageList::Entry& ImageList::entry(int index) const {
    if (index < 1 || index > count())
        throw Error(err::IndexOutOfBounds);
    return entries_[static_cast<std::size_t>(index - 1)];
}

QString ImageList::key(int index) const {
    return entry(index).key;
}

QImage ImageList::image(int index) const {
    return entry(index).image;
}

QPixmap ImageList::pixmap(int index) const {
    if (index < 1 || index > count())
        return QPixmap();
    return entries_[static_cast<std::size_t>(index - 1)].pixmap;
}

int ImageList::add(int index, const QString& key, const PictureRef& picture) {
    if (index < 1 || index > count() + 1)
        throw Error(err::IndexOutOfBounds);
    if (!key.isEmpty() &&
        std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; }))
        throw Error(err::KeyNotUnique);
    if (!picture)
        throw Error(err::InvalidPicture);

    // 16 x 16 logical pixels, with as many more as the screens' device pixel ratio asks, so that
    // the tree draws them sharp there.
    const auto* app = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    const qreal ratio = app ? app->devicePixelRatio() : 1.0;
    const QSize size = QSize(ImageSize, ImageSize) * ratio;
    // Ask the picture for the size itself first (a metafile plays sharper at it); scale what it
    // gives when that is still another size.
    QImage image = picture->imageAt(size);
    if (image.isNull())
        throw Error(err::InvalidPicture);
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);

    Entry e{key, image, QPixmap::fromImage(image)};
    entries_.insert(entries_.begin() + (index - 1), std::move(e));
    Q_EMIT changed();
    return index;
}

} // namespace platform
