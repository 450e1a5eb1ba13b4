#pragma once

#include "platform/pictures/picture.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <vector>

namespace platform {

/// A list of small images for other controls to draw (the tree's node images): every image is
/// 16 x 16 logical pixels (with twice the pixels at a device pixel ratio of 2), has a 1-based index
/// in order of addition and an optional key (none reads as the empty text). Not a widget; a QObject
/// so that the controls drawing from it notice when it changes or goes away.
class ImageList final : public QObject {
    Q_OBJECT
public:
    static constexpr int ImageSize = 16;

    explicit ImageList(QObject* parent = nullptr);

    int count() const { return static_cast<int>(entries_.size()); }
    /// The key of an image; error 35600 (index out of bounds) for an index outside 1..count().
    QString key(int index) const;
    /// The image (16 x 16 logical pixels, premultiplied ARGB); error 35600 for a bad index.
    QImage image(int index) const;
    /// The image ready for drawing; a null pixmap for an index that has no image (never throws).
    QPixmap pixmap(int index) const;

    /// Adds a picture, scaled smoothly to 16 x 16 logical pixels when it has another size, and
    /// returns its index. The index must be count() + 1 (the end) or lie inside the list, where the
    /// image is inserted and the later images move up by one; any other index fails with 35600. A
    /// non-empty key that is already in the list fails with 35602, an empty picture (or one that
    /// draws nothing) with 481; a failed add adds nothing.
    int add(int index, const QString& key, const PictureRef& picture);
    int add(int index, const PictureRef& picture) { return add(index, QString(), picture); }
    int add(const QString& key, const PictureRef& picture) {
        return add(count() + 1, key, picture);
    }
    int add(const PictureRef& picture) { return add(count() + 1, QString(), picture); }

Q_SIGNALS:
    /// An image was added.
    void changed();

private:
    struct Entry {
        QString key;
        QImage image;
        QPixmap pixmap;
    };
    const Entry& entry(int index) const;

    std::vector<Entry> entries_;
};

} // namespace platform
