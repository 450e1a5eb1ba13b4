#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QWaitCondition>

#include <functional>
#include <list>
#include <memory>

namespace platform {

/// The process-wide cache of decoded pictures that are too big to keep with the picture: full
/// decodes for the viewer (a picture that fits its window) and decodes at sizes other than a
/// thumbnail's. Bounded in bytes, the least recently used image leaving first, so that a folder
/// of large photos never has every full decode in memory at once. The viewer sizes it to what
/// its pace needs: its parts ahead and behind (NaturalViews::ahead). Thread-safe. A decode asked
/// for while another thread is already making it waits for that one instead of decoding twice.
class DecodeCache {
public:
    static constexpr qint64 DefaultBudget = qint64(64) << 20;

    explicit DecodeCache(qint64 budgetBytes = DefaultBudget);
    static DecodeCache& instance();

    /// The image held for key, or decode()'s result, which is kept when it is not null and fits
    /// the budget. decode() runs on the calling thread without the cache's lock held.
    QImage get(const QByteArray& key, const std::function<QImage()>& decode);
    /// Whether an image is held for key (a decode in progress does not count).
    bool contains(const QByteArray& key) const;

    void setBudget(qint64 bytes);
    qint64 budget() const;
    qint64 bytesHeld() const;
    void clear();

private:
    struct Entry {
        QImage image;
        qint64 bytes = 0;
        std::list<QByteArray>::iterator position;
    };
    struct Pending {
        QImage result;
        bool done = false;
    };
    void evictLocked();

    mutable QMutex mutex_;
    QWaitCondition finished_;
    qint64 budget_;
    qint64 held_ = 0;
    std::list<QByteArray> order_; // most recently used first
    QHash<QByteArray, Entry> entries_;
    QHash<QByteArray, std::shared_ptr<Pending>> pending_;
};

} // namespace platform
