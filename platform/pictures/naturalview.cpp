#include "platform/pictures/naturalview.h"

#include "platform/core/threadpool.h"
#include "platform/pictures/decodecache.h"
#include "platform/pictures/decodecancel.h"

#include <QMutex>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

WorkerPool& viewPool() {
    // A few threads: the part shown and the next ones ahead decode at once, while the sheet's
    // decodes keep the other cores.
    // The cache is made first so that it outlives the pool, whose end waits for its tasks.
    (void)DecodeCache::instance();
    static WorkerPool pool(std::clamp(WorkerPool::cores() / 2, 2, 4));
    return pool;
}

// The part to show now goes before every part ahead.
constexpr int ShownPriority = 1000;

} // namespace

struct NaturalViews::Entry {
    std::uint64_t id = 0;
    std::weak_ptr<const Picture> picture;
    const Picture* address = nullptr;
    QSize size;
    QRect region;
    bool ready = false;
    QImage image;
    QByteArray fileState; ///< the state of the picture's file when the decode began
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

    bool is(const NaturalPart& part) const {
        // The address alone could be a newer picture's, made where a released one was.
        return address == part.picture.get() && !picture.expired() && size == part.size &&
               region == part.region;
    }
};

// What the workers reach the views through: cleared when the views go, under the lock, so that
// a worker never posts to views that are gone.
struct NaturalViews::Link {
    QMutex mutex;
    NaturalViews* views = nullptr;
};

NaturalViews::NaturalViews(std::function<void()> ready)
    : ready_(std::move(ready))
    , link_(std::make_shared<Link>()) {
    link_->views = this;
}

NaturalViews::~NaturalViews() {
    QMutexLocker lock(&link_->mutex);
    link_->views = nullptr;
    for (const auto& e : entries_)
        e->cancelled->store(true);
}

NaturalViews::Entry* NaturalViews::find(const NaturalPart& part) {
    for (const auto& e : entries_)
        if (e->is(part))
            return e.get();
    return nullptr;
}

NaturalViews::Entry& NaturalViews::start(const NaturalPart& part, int priority) {
    auto entry = std::make_unique<Entry>();
    entry->id = nextId_++;
    entry->picture = part.picture;
    entry->address = part.picture.get();
    entry->size = part.size;
    entry->region = part.region;
    Entry& e = *entry;
    entries_.push_back(std::move(entry));

    const std::weak_ptr<const Picture> weak = part.picture;
    const std::shared_ptr<std::atomic<bool>> cancelled = e.cancelled;
    const std::shared_ptr<Link> link = link_;
    const std::uint64_t id = e.id;
    const QSize size = part.size;
    const QRect region = part.region;
    viewPool().start(
        [weak, cancelled, link, id, size, region] {
            if (cancelled->load())
                return;
            const PictureRef picture = weak.lock();
            if (!picture)
                return;
            // Taken before the decode: a change of the file while it runs makes the part stale.
            const QByteArray state = picture->fileState();
            // Dropped while it runs (newer clicks made it useless): the decode stops reading.
            const decodecancel::Scope scope(*cancelled);
            const QImage image = picture->regionAt(size, region);
            if (decodecancel::requested())
                return;
            QMutexLocker lock(&link->mutex);
            if (NaturalViews* views = link->views)
                QMetaObject::invokeMethod(
                    views, [views, id, image, state] { views->finished(id, image, state); },
                    Qt::QueuedConnection);
        },
        priority);
    return e;
}

void NaturalViews::finished(std::uint64_t id, const QImage& image, const QByteArray& state) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
    if (it == entries_.end())
        return; // dropped meanwhile
    Entry& e = **it;
    e.ready = true;
    e.image = image;
    e.fileState = state;
    if (id != shown_)
        return;
    // The file changed while its part was decoded: decoded again from the file as it is now.
    if (stale(e)) {
        shown_ = restart(e).id;
        return;
    }
    if (ready_)
        ready_();
}

bool NaturalViews::stale(const Entry& e) {
    const PictureRef picture = e.picture.lock();
    return picture && picture->fileState() != e.fileState;
}

NaturalViews::Entry& NaturalViews::restart(const Entry& e) {
    const NaturalPart part{e.picture.lock(), e.size, e.region};
    const std::uint64_t old = e.id;
    drop([old](const Entry& x) { return x.id == old; });
    return start(part, ShownPriority);
}

void NaturalViews::drop(const std::function<bool(const Entry&)>& unwanted) {
    const auto gone = std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        if (!unwanted(*e))
            return false;
        e->cancelled->store(true);
        return true;
    });
    entries_.erase(gone, entries_.end());
}

NaturalViews::State NaturalViews::show(const NaturalPart& part) {
    Entry* e = find(part);
    // A part decoded ahead is shown only while its file is still what it was decoded from.
    if (e && e->id != shown_ && e->ready && stale(*e))
        e = &restart(*e);
    if (!e)
        e = &start(part, ShownPriority);
    if (e->id != shown_) {
        // The part shown before goes unless it is decoded ahead for a step back; pictures
        // released meanwhile go too.
        const std::uint64_t before = shown_;
        shown_ = e->id;
        drop([&](const Entry& x) {
            return x.picture.expired() || (x.id == before && !aheadIds_.contains(x.id));
        });
    }
    return State{e->ready, e->image};
}

void NaturalViews::ahead(const std::vector<NaturalPart>& parts) {
    QList<std::uint64_t> wanted;
    int priority = static_cast<int>(parts.size());
    for (const NaturalPart& part : parts) {
        --priority; // the most wanted start first
        if (!part.picture || part.region.isEmpty())
            continue;
        Entry* e = find(part);
        if (!e)
            e = &start(part, priority);
        wanted << e->id;
    }
    aheadIds_ = wanted;
    drop([&](const Entry& x) { return x.id != shown_ && !wanted.contains(x.id); });
}

int NaturalViews::held() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const auto& e) { return !e->image.isNull(); }));
}

void waitForNaturalViews() {
    viewPool().waitForDone();
}

} // namespace platform
