// Running a batch of jobs side by side on a pool and the calling thread: each runs once, the
// batch ends even when every worker is busy, or a job throws, and a decode that shares its work
// out so hands its cancelling on.
#include "platform/core/decodecancel.h"
#include "platform/core/threadpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

using platform::WorkerPool;

namespace {

TEST(WorkerPoolRunAll, EachJobRunsOnceWhateverThrows) {
    WorkerPool pool(4);
    std::vector<std::atomic<int>> runs(200);
    pool.runAll(runs.size(), [&](std::size_t i) {
        ++runs[i];
        if (i % 7 == 0)
            throw std::runtime_error("a job's own failure");
    });
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;
    pool.runAll(0, [](std::size_t) { FAIL() << "no job to run"; });
}

TEST(WorkerPoolRunAll, WithEveryWorkerBusyTheCallerRunsThemAll) {
    WorkerPool pool(1);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The pool's one worker waits until the batch has ended.
    pool.start([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    std::atomic<int> runs{0};
    pool.runAll(50, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs.load(), 50);
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    pool.waitForDone();
}

TEST(WorkerPoolRunAll, ADecodeHandsItsCancellingOnToTheJobsItSharesOut) {
    namespace cancel = platform::decodecancel;
    WorkerPool pool(4);
    std::atomic<bool> cancelled{false};
    const cancel::Scope scope(cancelled);
    const std::atomic<bool>* flag = cancel::flag();
    ASSERT_EQ(flag, &cancelled);
    for (const bool set : {false, true}) {
        cancelled = set;
        std::atomic<int> seen{0};
        pool.runAll(32, [&](std::size_t) {
            const cancel::Scope handed(flag);
            if (cancel::requested())
                ++seen;
        });
        EXPECT_EQ(seen.load(), set ? 32 : 0);
    }
    // No flag handed on: nothing there is cancelled.
    const cancel::Scope none(nullptr);
    EXPECT_FALSE(cancel::requested());
}

} // namespace
