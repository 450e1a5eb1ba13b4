#include "sheet/thumbnaildecodes.h"

#include "platform/core/error.h"
#include "platform/core/guard.h"
#include "platform/core/scheduler.h"
#include "platform/pictures/pictureloader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace vistolo {

namespace {

platform::Scheduler& scheduler() {
    return platform::Scheduler::program();
}

// Wakes the GUI thread's event loop when a decode is done, so a wait for it ends at once.
class Waker final : public QObject {};

} // namespace

struct ThumbnailDecodes::Shared {
    struct Result {
        bool done = false;
        platform::PictureRef picture;
        std::optional<platform::Error> failure;
    };
    QStringList paths;
    QSize size;
    QMutex mutex;
    std::vector<Result> results;
    std::atomic<bool> cancelled{false};
    QPointer<Waker> waker;
    int queued = 0; ///< files 0 to queued - 1 were queued (the GUI thread's)
    int next = 0;   ///< the file after the last one taken (the GUI thread's)
};

namespace {

// One decode; holds the shared results, so a fill that is gone costs nothing more than the
// decode that was running.
void decode(const std::shared_ptr<ThumbnailDecodes::Shared>& shared, int index) {
    if (shared->cancelled.load())
        return;
    ThumbnailDecodes::Shared::Result r;
    // An invalid picture unless the load says otherwise; the result is kept however the decode
    // ends, so that a wait for it in take() always ends.
    r.failure = platform::Error(platform::err::InvalidPicture);
    const auto keep = qScopeGuard([&] {
        r.done = true;
        QMutexLocker lock(&shared->mutex);
        shared->results[static_cast<std::size_t>(index)] = std::move(r);
        if (Waker* w = shared->waker.data())
            QMetaObject::invokeMethod(
                w, [] {}, Qt::QueuedConnection);
    });
    // Size 3: the large image of an icon or cursor.
    r.failure = platform::guarded::failureOf(
        [&] { r.picture = platform::loadPicture(shared->paths.at(index), 3, 0, shared->size); });
}

} // namespace

int ThumbnailDecodes::window() {
    return 4 * scheduler().threads(platform::Lane::Decode);
}

ThumbnailDecodes::ThumbnailDecodes(const QStringList& windowsPaths, QSize displaySize, int inSight)
    : inSight_(inSight)
    , shared_(std::make_shared<Shared>()) {
    shared_->paths = windowsPaths;
    shared_->size = displaySize;
    shared_->results.resize(static_cast<std::size_t>(windowsPaths.size()));
    shared_->waker = new Waker;
    queueUpTo(window());
}

void ThumbnailDecodes::queueUpTo(int end) {
    end = std::min(end, count());
    for (; shared_->queued < end; ++shared_->queued) {
        const int i = shared_->queued;
        scheduler().post(
            platform::Lane::Decode,
            i < inSight_ ? platform::Priority::InSight : platform::Priority::Prefetch,
            [shared = shared_, i] { decode(shared, i); }, shared_.get());
    }
}

void ThumbnailDecodes::cancel() {
    shared_->cancelled.store(true);
    scheduler().drop(shared_.get());
}

ThumbnailDecodes::~ThumbnailDecodes() {
    cancel();
    QMutexLocker lock(&shared_->mutex);
    delete shared_->waker.data();
}

const QStringList& ThumbnailDecodes::paths() const {
    return shared_->paths;
}

int ThumbnailDecodes::count() const {
    return static_cast<int>(shared_->results.size());
}

int ThumbnailDecodes::decoded() const {
    QMutexLocker lock(&shared_->mutex);
    int n = 0;
    for (int i = shared_->next; i < shared_->queued; ++i)
        n += shared_->results[static_cast<std::size_t>(i)].done ? 1 : 0;
    return n;
}

int ThumbnailDecodes::waiting() const {
    return scheduler().waiting(shared_.get());
}

platform::PictureRef ThumbnailDecodes::take(int i) {
    if (i < 0 || i >= count())
        throw platform::Error(platform::err::SubscriptOutOfRange);
    // Files skipped by the fill are not decoded.
    shared_->queued = std::max(shared_->queued, i);
    shared_->next = std::max(shared_->next, i);
    if (!shared_->cancelled.load())
        queueUpTo(i + window());
    for (;;) {
        {
            QMutexLocker lock(&shared_->mutex);
            Shared::Result& r = shared_->results[static_cast<std::size_t>(i)];
            if (r.done) {
                Shared::Result taken = std::move(r);
                r = Shared::Result{true, nullptr, std::nullopt};
                lock.unlock();
                shared_->next = std::max(shared_->next, i + 1);
                if (!shared_->cancelled.load())
                    queueUpTo(i + 1 + window());
                if (taken.failure)
                    throw *taken.failure;
                // Handed over: the thumbnail holds the picture from now on.
                return std::move(taken.picture);
            }
        }
        if (shared_->cancelled.load())
            throw platform::Error(platform::err::InvalidPicture);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace vistolo
