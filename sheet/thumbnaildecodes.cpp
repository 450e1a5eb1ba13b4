#include "sheet/thumbnaildecodes.h"

#include "platform/core/error.h"
#include "platform/core/threadpool.h"
#include "platform/pictures/pictureloader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <vector>

namespace vistolo {

namespace decodequeue {

namespace {

struct Job {
    const void* owner = nullptr;
    std::function<void()> run;
};

// The queue and its pool. The pool holds at most one task per worker, each running jobs from
// the queue until it is empty: what waits, waits here, where it can be dropped. When the
// application object goes the pool closes: its tasks stop between jobs and what waits is dropped.
struct Queue {
    QMutex mutex;
    std::deque<Job> urgent;
    std::deque<Job> ahead;
    int pumps = 0; ///< tasks started on the pool and not finished
};

Queue& queue() {
    static Queue q;
    return q;
}

platform::WorkerPool& pool() {
    static platform::WorkerPool workers(platform::WorkerPool::cores());
    return workers;
}

void pump() {
    Queue& q = queue();
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&q.mutex);
            std::deque<Job>& from = q.urgent.empty() ? q.ahead : q.urgent;
            if (pool().closing()) {
                q.urgent.clear();
                q.ahead.clear();
            }
            if (from.empty()) {
                --q.pumps;
                return;
            }
            job = std::move(from.front());
            from.pop_front();
        }
        // Every decode of the sheet starts here.
        try {
            job.run();
        } catch (...) {
            // A job reports its own failures; nothing may end the worker.
        }
    }
}

} // namespace

int workers() {
    return platform::WorkerPool::cores();
}

void push(const void* owner, Urgency urgency, std::function<void()> job) {
    Queue& q = queue();
    QMutexLocker lock(&q.mutex);
    if (pool().closing())
        return;
    (urgency == Urgency::Urgent ? q.urgent : q.ahead).push_back(Job{owner, std::move(job)});
    if (q.pumps < pool().maxThreads()) {
        ++q.pumps;
        pool().start(pump);
    }
}

void drop(const void* owner) {
    Queue& q = queue();
    QMutexLocker lock(&q.mutex);
    const auto mine = [owner](const Job& j) { return j.owner == owner; };
    std::erase_if(q.urgent, mine);
    std::erase_if(q.ahead, mine);
}

int waiting(const void* owner) {
    Queue& q = queue();
    QMutexLocker lock(&q.mutex);
    const auto mine = [owner](const Job& j) { return j.owner == owner; };
    return static_cast<int>(std::count_if(q.urgent.begin(), q.urgent.end(), mine) +
                            std::count_if(q.ahead.begin(), q.ahead.end(), mine));
}

} // namespace decodequeue

namespace {

// Wakes the GUI thread's event loop when a decode is done, so a wait for it ends at once.
class Waker final : public QObject {};

} // namespace

struct ThumbnailDecodes::Shared {
    struct Result {
        bool done = false;
        platform::PictureRef picture;
        int error = 0;
        QString description;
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
    try {
        // Size 3: the large image of an icon or cursor.
        r.picture = platform::loadPicture(shared->paths.at(index), 3, 0, shared->size);
    } catch (const platform::Error& e) {
        r.error = e.number();
        r.description = e.description();
    } catch (...) {
        r.error = platform::err::InvalidPicture;
    }
    r.done = true;
    QMutexLocker lock(&shared->mutex);
    shared->results[static_cast<std::size_t>(index)] = std::move(r);
    if (Waker* w = shared->waker.data())
        QMetaObject::invokeMethod(
            w, [] {}, Qt::QueuedConnection);
}

} // namespace

int ThumbnailDecodes::window() {
    return 4 * decodequeue::workers();
}

ThumbnailDecodes::ThumbnailDecodes(const QStringList& windowsPaths, QSize displaySize)
    : shared_(std::make_shared<Shared>()) {
    shared_->paths = windowsPaths;
    shared_->size = displaySize;
    shared_->results.resize(static_cast<std::size_t>(windowsPaths.size()));
    shared_->waker = new Waker;
    queueUpTo(window());
}

void ThumbnailDecodes::queueUpTo(int end) {
    end = std::min(end, count());
    for (; shared_->queued < end; ++shared_->queued)
        decodequeue::push(shared_.get(), decodequeue::Urgency::Ahead,
                          [shared = shared_, i = shared_->queued] { decode(shared, i); });
}

void ThumbnailDecodes::cancel() {
    shared_->cancelled.store(true);
    decodequeue::drop(shared_.get());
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
    return decodequeue::waiting(shared_.get());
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
                r = Shared::Result{true, nullptr, 0, {}};
                lock.unlock();
                shared_->next = std::max(shared_->next, i + 1);
                if (!shared_->cancelled.load())
                    queueUpTo(i + 1 + window());
                if (taken.error)
                    throw platform::Error(taken.error, taken.description.isEmpty()
                                                           ? platform::Error::describe(taken.error)
                                                           : taken.description);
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
