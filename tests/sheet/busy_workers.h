#pragma once

#include "sheet/thumbnaildecodes.h"

#include <QSemaphore>

namespace sheet_tests {

/// Occupies every worker of the sheet's decode queue until released, so that what is queued
/// meanwhile waits in the queue.
class BusyWorkers {
public:
    BusyWorkers() {
        for (int i = 0; i < workers_; ++i)
            vistolo::decodequeue::push(this, vistolo::decodequeue::Urgency::Urgent, [this] {
                started_.release();
                release_.acquire();
                finished_.release();
            });
        started_.acquire(workers_);
    }
    ~BusyWorkers() {
        release();
        finished_.acquire(workers_);
    }
    BusyWorkers(const BusyWorkers&) = delete;
    BusyWorkers& operator=(const BusyWorkers&) = delete;

    /// The workers go back to the queue.
    void release() {
        if (!released_)
            release_.release(workers_);
        released_ = true;
    }

private:
    const int workers_ = vistolo::decodequeue::workers();
    QSemaphore started_;
    QSemaphore release_;
    QSemaphore finished_;
    bool released_ = false;
};

} // namespace sheet_tests
