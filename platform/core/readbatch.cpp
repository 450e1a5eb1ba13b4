/*
 * Runs a group of reads from one queue, drained by up to InFlight workers that are each a job on
 * the scheduler's read lane. Adding a read queues it and posts a further worker when there are too
 * few; waiting lasts until nothing is queued or running, then throws the kept failure. Batch and
 * workers share one state under its mutex, which a worker keeps alive even after the batch is
 * gone.
 */
#include "platform/core/readbatch.h"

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
    Priority priority = Priority::InSight;
    QPointer<QCoreApplication> app = QCoreApplication::instance();

    // A read that adds others queues them while it still counts in busy, so this cannot turn true
    // in between.
    bool done() const { return queued.empty() && busy == 0; }
};

namespace {

using State = ReadBatch::State;

Scheduler& scheduler() {
    return Scheduler::program();
}

// One worker: takes reads from the batch's queue until it is empty.
void work(const std::shared_ptr<State>& state) {
    for (;;) {
        std::function<void()> read;
        {
            QMutexLocker lock(&state->mutex);
            if (state->queued.empty() || state->dropped) {
                // Lowered under the same lock that found the queue empty, so a later add sees one
                // worker fewer and can post another.
                --state->running;
                state->changed.wakeAll();
                return;
            }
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

ReadBatch::ReadBatch(Priority priority)
    : state_(std::make_shared<State>()) {
    state_->priority = priority;
}

ReadBatch::~ReadBatch() {
    QMutexLocker lock(&state_->mutex);
    state_->dropped = true;
    state_->queued.clear();
    // A scheduler that closes (the program ends) drops the workers that had not started, and
    // those that run are not waited for: a read may be stuck.
    while (state_->running > 0 && !scheduler().closing())
        state_->changed.wait(&state_->mutex, 100);
}

void ReadBatch::add(std::function<void()> read) {
    QMutexLocker lock(&state_->mutex);
    if (state_->dropped || scheduler().closing())
        return;
    state_->queued.push_back(std::move(read));
    // With 2 workers both reading, a new read gives 2 < 1 + 2 and a third is posted; with one of
    // them between reads, 2 < 1 + 1 fails and that one takes it.
    if (state_->running < InFlight &&
        state_->running < static_cast<int>(state_->queued.size()) + state_->busy) {
        ++state_->running;
        if (!scheduler().post(Lane::Read, state_->priority, [state = state_] { work(state); }))
            --state_->running;
    }
}

void ReadBatch::wait(bool letEventsRun) {
    if (letEventsRun) {
        for (;;) {
            {
                QMutexLocker lock(&state_->mutex);
                if (state_->done() || scheduler().closing())
                    break;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    } else {
        QMutexLocker lock(&state_->mutex);
        // The scheduler's closing does not signal this condition, so the wait looks again every
        // 100 ms.
        while (!state_->done() && !scheduler().closing())
            state_->changed.wait(&state_->mutex, 100);
    }
    QMutexLocker lock(&state_->mutex);
    // The failure is cleared as it is thrown, so a second wait does not throw it again.
    if (state_->failure)
        std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

// No batch counts this read, and once the scheduler is closing it is discarded without running.
void startRead(Priority priority, std::function<void()> read) {
    scheduler().post(Lane::Read, priority, std::move(read));
}

} // namespace platform
