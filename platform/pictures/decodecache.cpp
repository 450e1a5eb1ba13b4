/*
 * Hands out decoded images by key, decoding on a miss and dropping the least recently used when
 * over budget. The first thread to miss registers a pending record, decodes without the lock and
 * publishes the result; others asking for that key sleep until then. One mutex guards the table,
 * the recency list, the pending records and the byte count, which have to change together.
 */
#include "platform/pictures/decodecache.h"

#include "platform/core/decodecancel.h"

namespace platform {

DecodeCache::DecodeCache(qint64 budgetBytes)
    : budget_(budgetBytes) {}

DecodeCache& DecodeCache::instance() {
    static DecodeCache cache;
    return cache;
}

QImage DecodeCache::get(const QByteArray& key, const std::function<QImage()>& decode) {
    std::shared_ptr<Pending> pending;
    {
        QMutexLocker lock(&mutex_);
        const auto hit = entries_.find(key);
        if (hit != entries_.end()) {
            // splice moves the list node itself, so the iterator stored in the entry stays valid.
            order_.splice(order_.begin(), order_, hit->position);
            return hit->image;
        }
        const auto waiting = pending_.constFind(key);
        if (waiting != pending_.constEnd()) {
            // Another thread is decoding this very image: take its result, a failure too (the
            // key names one state of one file, so a second try would fail alike).
            const std::shared_ptr<Pending> other = *waiting;
            // The wake-up reaches waiters for every key, so each rechecks its own record. The
            // shared pointer keeps that record alive after it leaves pending_.
            while (!other->done)
                finished_.wait(&mutex_);
            return other->result;
        }
        pending = std::make_shared<Pending>();
        pending_.insert(key, pending);
    }

    QImage image;
    // An exception becomes a null image, because leaving here would strand the threads waiting on
    // the pending record.
    try {
        image = decode();
    } catch (...) {
        image = QImage();
    }
    // A cancelled decode made something, but not the picture: neither kept nor handed on.
    if (decodecancel::requested())
        image = QImage();

    QMutexLocker lock(&mutex_);
    pending->result = image;
    pending->done = true;
    pending_.remove(key);
    const qint64 bytes = image.sizeInBytes();
    // An image larger than the whole budget is returned but not kept, as it would push out all the
    // others.
    if (!image.isNull() && bytes <= budget_ && !entries_.contains(key)) {
        order_.push_front(key);
        entries_.insert(key, Entry{image, bytes, order_.begin()});
        held_ += bytes;
        evictLocked();
    }
    finished_.wakeAll();
    return image;
}

bool DecodeCache::contains(const QByteArray& key) const {
    QMutexLocker lock(&mutex_);
    return entries_.contains(key);
}

void DecodeCache::setBudget(qint64 bytes) {
    QMutexLocker lock(&mutex_);
    budget_ = bytes;
    evictLocked();
}

qint64 DecodeCache::budget() const {
    QMutexLocker lock(&mutex_);
    return budget_;
}

qint64 DecodeCache::bytesHeld() const {
    QMutexLocker lock(&mutex_);
    return held_;
}

// Pending decodes are left alone, so one that finishes later can still add its image.
void DecodeCache::clear() {
    QMutexLocker lock(&mutex_);
    entries_.clear();
    order_.clear();
    held_ = 0;
}

void DecodeCache::evictLocked() {
    while (held_ > budget_ && !order_.empty()) {
        // The key is looked up before it leaves the list, since it is the only way to the entry.
        const auto it = entries_.find(order_.back());
        held_ -= it->bytes;
        entries_.erase(it);
        order_.pop_back();
    }
}

} // namespace platform
