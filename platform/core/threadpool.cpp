#include "platform/core/threadpool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct WorkerPool::State {
    QThreadPool threads;
    std::atomic<bool> closed{false};

    void close() {
        closed.store(true);
        threads.clear();
        threads.waitForDone();
    }
};

namespace {

// The pools alive, closed together when the application object goes.
struct Registry {
    QMutex mutex;
    std::vector<WorkerPool::State*> pools;
    bool routineAdded = false;
};

Registry& registry() {
    static Registry* r = new Registry; // never destroyed: pools may end after static destructors
    return *r;
}

void closeAll();

// The pools close when the application object goes; the routine is added once there is one.
void closeWithApplication(Registry& r) {
    if (!r.routineAdded && QCoreApplication::instance()) {
        r.routineAdded = true;
        qAddPostRoutine(closeAll);
    }
}

void closeAll() {
    std::vector<WorkerPool::State*> pools;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        pools = r.pools;
    }
    for (WorkerPool::State* pool : pools)
        pool->close();
}

} // namespace

WorkerPool::WorkerPool(int maxThreads, Threads threads)
    : state_(std::make_unique<State>()) {
    state_->threads.setMaxThreadCount(std::max(1, maxThreads));
    if (threads == Threads::Keep)
        state_->threads.setExpiryTimeout(-1);
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.pools.push_back(state_.get());
    closeWithApplication(r);
}

WorkerPool::~WorkerPool() {
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        std::erase(r.pools, state_.get());
    }
    state_->close();
}

void WorkerPool::start(std::function<void()> job, int priority) {
    if (state_->closed.load())
        return;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        closeWithApplication(r);
    }
    state_->threads.start(
        [job = std::move(job)] {
            try {
                job();
            } catch (...) {
                // The job reports its own failures; nothing may end the worker.
            }
        },
        priority);
}

void WorkerPool::clear() {
    state_->threads.clear();
}

void WorkerPool::waitForDone() {
    state_->threads.waitForDone();
}

void WorkerPool::runAll(std::size_t count, const std::function<void(std::size_t)>& job) {
    // Each job is claimed before it runs: by a worker, or by this thread, which goes through
    // them all. A worker that begins after this thread has claimed the rest finds nothing left
    // and touches nothing but the claims, which it shares.
    struct Shared {
        explicit Shared(std::size_t n)
            : claimed(n) {}
        std::vector<std::atomic<bool>> claimed;
        std::mutex mutex;
        std::condition_variable done;
        std::size_t finished = 0;
        const std::function<void(std::size_t)>* job = nullptr;
    };
    auto shared = std::make_shared<Shared>(count);
    shared->job = &job;
    const auto run = [](Shared& s, std::size_t i) {
        if (s.claimed[i].exchange(true))
            return;
        try {
            (*s.job)(i);
        } catch (...) {
            // A job reports its own failures; the others still run.
        }
        const std::lock_guard lock(s.mutex);
        ++s.finished;
        s.done.notify_all();
    };
    for (std::size_t i = 1; i < count; ++i)
        start([shared, i, run] { run(*shared, i); });
    for (std::size_t i = 0; i < count; ++i)
        run(*shared, i);
    std::unique_lock lock(shared->mutex);
    shared->done.wait(lock, [&] { return shared->finished == count; });
}

int WorkerPool::maxThreads() const {
    return state_->threads.maxThreadCount();
}

bool WorkerPool::closing() const {
    return state_->closed.load();
}

int WorkerPool::cores() {
    static const int count = std::max(1, QThread::idealThreadCount());
    return count;
}

} // namespace platform
