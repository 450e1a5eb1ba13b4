/*
 * Runs a batch's reads on one pool of threads that all batches share. Adding a read queues it and
 * starts a worker if those at hand are not enough; each worker takes reads until the queue is
 * empty, then leaves. Queue, counts and first failure sit in a state guarded by one mutex, which
 * the workers co-own with the batch. A read runs with the mutex released, so it can add further
 * reads itself.
 */
#include "platform/core/readbatch.h"

#include "platform/core/threadpool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QWaitCondition>

#include <deque>
#include <exception>

namespace platform {

struct ReadBatch::State {
    QMutex mutex;
    QWaitCondition changed;
    std::deque<std::function<void()>> queued;
    int running = 0; ///< workers taking reads from the queue
    int busy = 0;    ///< reads running
    bool dropped = false;
    std::exception_ptr failure;
    QPointer<QCoreApplication> app = QCoreApplication::instance();

    // A running read counts as unfinished, so a batch cannot look done while a read may still add
    // others.
    bool done() const { return queued.empty() && busy == 0; }
};

namespace {

using State = ReadBatch::State;

// Reads wait on the file system, not on the processor: more of them run than there are cores.
WorkerPool& readThreads() {
    static WorkerPool pool(ReadBatch::InFlight);
    return pool;
}

// One worker: takes reads from the batch's queue until it is empty.
void work(const std::shared_ptr<State>& state) {
    for (;;) {
        std::function<void()> read;
        {
            QMutexLocker lock(&state->mutex);
            if (state->queued.empty() || state->dropped) {
                --state->running;
                state->changed.wakeAll();
                return;
            }
            // Taking the read and raising busy happen under one lock; between the two, an emptied
            // queue would pass for a finished batch.
            read = std::move(state->queued.front());
            state->queued.pop_front();
            ++state->busy;
        }
        std::exception_ptr failure;
        try {
            read();
        } catch (...) {
            failure = std::current_exception();
        }
        QMutexLocker lock(&state->mutex);
        --state->busy;
        // The first failure is kept and later ones are dropped; the remaining reads still run.
        if (failure && !state->failure)
            state->failure = failure;
        if (state->done()) {
            state->changed.wakeAll();
            // Wakes a waiting event loop at once.
            if (state->app)
                QMetaObject::invokeMethod(
                    state->app, [] {}, Qt::QueuedConnection);
        }
    }
}

} // namespace

ReadBatch::ReadBatch()
    : state_(std::make_shared<State>()) {}

ReadBatch::~ReadBatch() {
    QMutexLocker lock(&state_->mutex);
    state_->dropped = true;
    state_->queued.clear();
    // A pool that closes (the application goes) drops the workers that had not started.
    while (state_->running > 0 && !readThreads().closing())
        state_->changed.wait(&state_->mutex, 100);
}

void ReadBatch::add(std::function<void()> read) {
    QMutexLocker lock(&state_->mutex);
    if (state_->dropped || readThreads().closing())
        return;
    state_->queued.push_back(std::move(read));
    // Workers already started may not have taken a read yet, so they are weighed against queued
    // plus running reads. With one worker busy and this read queued, 1 < 1 + 1 starts a second;
    // with one worker still to take its first read, 1 < 1 + 0 is false and that worker will take
    // it.
    if (state_->running < InFlight &&
        state_->running < static_cast<int>(state_->queued.size()) + state_->busy) {
        ++state_->running;
        readThreads().start([state = state_] { work(state); });
    }
}

void ReadBatch::wait(bool letEventsRun) {
    if (letEventsRun) {
        for (;;) {
            {
                // The lock ends before events run: workers need it to finish, and a handler may
                // add reads.
                QMutexLocker lock(&state_->mutex);
                if (state_->done() || readThreads().closing())
                    break;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    } else {
        QMutexLocker lock(&state_->mutex);
        while (!state_->done() && !readThreads().closing())
            state_->changed.wait(&state_->mutex, 100);
    }
    QMutexLocker lock(&state_->mutex);
    // Exchanging clears the failure, so a later wait does not throw it again.
    if (state_->failure)
        std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

// Belongs to no batch, so no wait() covers it, yet it competes for the same threads.
void startRead(std::function<void()> read) {
    readThreads().start(std::move(read));
}

} // namespace platform
