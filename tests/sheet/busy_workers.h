#pragma once

#include "platform/core/scheduler.h"

#include <QSemaphore>

namespace sheet_tests {

/// Occupies every thread of the scheduler's decode lane until released, so that what is posted
/// meanwhile waits.
class BusyWorkers {
public:
    BusyWorkers() {
        for (int i = 0; i < workers_; ++i)
            platform::Scheduler::program().post(
                platform::Lane::Decode, platform::Priority::InSight,
                [this] {
                    started_.release();
                    release_.acquire();
                    finished_.release();
                },
                this);
        started_.acquire(workers_);
    }
    ~BusyWorkers() {
        release();
        finished_.acquire(workers_);
    }
    BusyWorkers(const BusyWorkers&) = delete;
    BusyWorkers& operator=(const BusyWorkers&) = delete;

    /// The threads go back to the lane.
    void release() {
        if (!released_)
            release_.release(workers_);
        released_ = true;
    }

private:
    const int workers_ = platform::Scheduler::program().threads(platform::Lane::Decode);
    QSemaphore started_;
    QSemaphore release_;
    QSemaphore finished_;
    bool released_ = false;
};

} // namespace sheet_tests
