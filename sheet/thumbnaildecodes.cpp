#include "sheet/thumbnaildecodes.h"

#include "platform/core/error.h"
#include "platform/core/guard.h"
#include "platform/core/scheduler.h"
#include "platform/pictures/pictureloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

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
        qint64 startedNs = 0; ///< when its decode began on the lane (0: not yet)
        qint64 tookNs = 0;    ///< how long it took, once done
    };
    QStringList paths;
    QSize size;
    QMutex mutex;
    std::vector<Result> results;
    std::atomic<bool> cancelled{false};
    QPointer<Waker> waker;
    int queued = 0;          ///< files 0 to queued - 1 were queued (the GUI thread's)
    int next = 0;            ///< the file after the last one taken (the GUI thread's)
    std::vector<int> passed; ///< files waitFor passed over, not handed on yet (the GUI thread's)
    QElapsedTimer clock;     ///< the time decodes are started and timed by
};

namespace {

// One decode; holds the shared results, so a fill that is gone costs nothing more than the
// decode that was running.
void decode(const std::shared_ptr<ThumbnailDecodes::Shared>& shared, int index) {
    if (shared->cancelled.load())
        return;
    ThumbnailDecodes::Shared::Result r;
    {
        QMutexLocker lock(&shared->mutex);
        r.startedNs = shared->clock.nsecsElapsed();
        shared->results[static_cast<std::size_t>(index)].startedNs = r.startedNs;
    }
    // An invalid picture unless the load says otherwise; the result is kept however the decode
    // ends, so that a wait for it in take() always ends.
    r.failure = platform::Error(platform::err::InvalidPicture);
    const auto keep = qScopeGuard([&] {
        r.done = true;
        QMutexLocker lock(&shared->mutex);
        r.tookNs = std::max<qint64>(shared->clock.nsecsElapsed() - r.startedNs, 1);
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
    shared_->clock.start();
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

void ThumbnailDecodes::waitForEvents(qint64 ms) {
    // A timer wakes the wait when no decode ends before the moment that counts.
    std::optional<QTimer> wake;
    if (ms > 0) {
        wake.emplace();
        wake->setSingleShot(true);
        wake->start(int(std::min<qint64>(ms, 60'000)));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool ThumbnailDecodes::waitFor(int i) {
    if (i < 0 || i >= count())
        return true;
    shared_->queued = std::max(shared_->queued, i);
    shared_->next = std::max(shared_->next, i);
    if (!shared_->cancelled.load())
        queueUpTo(i + window());
    for (;;) {
        if (shared_->cancelled.load())
            return true;
        qint64 slowInNs = 0; // when file i counts as slow, from now; 0 while it cannot tell
        {
            QMutexLocker lock(&shared_->mutex);
            const Shared::Result& r = shared_->results[static_cast<std::size_t>(i)];
            if (r.done)
                return true;
            // Slow: it has run twice as long as a later file's whole decode. Only while fewer
            // than window() wait so, which bounds how far the fill runs ahead of its decodes.
            if (r.startedNs > 0 && int(shared_->passed.size()) < window()) {
                const qint64 ran = shared_->clock.nsecsElapsed() - r.startedNs;
                qint64 quickest = 0;
                for (int j = i + 1; j < shared_->queued; ++j) {
                    const Shared::Result& later = shared_->results[static_cast<std::size_t>(j)];
                    if (later.done && later.tookNs > 0 &&
                        (quickest == 0 || later.tookNs < quickest))
                        quickest = later.tookNs;
                }
                if (quickest > 0) {
                    if (ran > 2 * quickest) {
                        shared_->passed.push_back(i);
                        shared_->next = std::max(shared_->next, i + 1);
                        lock.unlock();
                        if (!shared_->cancelled.load())
                            queueUpTo(i + 1 + window());
                        return false;
                    }
                    slowInNs = 2 * quickest - ran;
                }
            }
        }
        waitForEvents(slowInNs > 0 ? slowInNs / 1'000'000 + 1 : 0);
    }
}

std::vector<int> ThumbnailDecodes::late() {
    std::vector<int> done;
    QMutexLocker lock(&shared_->mutex);
    std::erase_if(shared_->passed, [&](int i) {
        if (!shared_->results[static_cast<std::size_t>(i)].done)
            return false;
        done.push_back(i);
        return true;
    });
    return done;
}

int ThumbnailDecodes::lateWaiting() const {
    return static_cast<int>(shared_->passed.size());
}

void ThumbnailDecodes::waitForLate() {
    for (;;) {
        if (shared_->cancelled.load())
            return;
        {
            QMutexLocker lock(&shared_->mutex);
            if (std::any_of(shared_->passed.begin(), shared_->passed.end(), [&](int i) {
                    return shared_->results[static_cast<std::size_t>(i)].done;
                }))
                return;
        }
        waitForEvents(0);
    }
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
